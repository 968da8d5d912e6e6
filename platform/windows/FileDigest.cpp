/*
 * Hashes a file's contents to lowercase SHA-256 hex by reading it in blocks through a Windows
 * handle. Nothing is returned when the file cannot be opened, a read fails or the digest cannot be
 * finished.
 */
#include "platform/FileDigest.h"

#include "platform/Sha256Stream.h"
#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform
{
namespace
{
    // Closes the handle on every return path; copying is deleted so only one owner closes it.
    struct FileHandle
    {
        explicit FileHandle (HANDLE h) : handle (h) {}
        ~FileHandle() { if (handle != INVALID_HANDLE_VALUE) CloseHandle (handle); }
        FileHandle (const FileHandle&) = delete;
        FileHandle& operator= (const FileHandle&) = delete;
        HANDLE handle;
    };
} // namespace

std::optional<std::string> fileSha256Hex (const std::string& path)
{
    // The same sharing as JUCE's FileInputStream; a folder cannot be opened this way.
    FileHandle file (CreateFileW (windows::toWide (path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    Sha256Stream digest;
    // Reports a failed read as -1, otherwise the bytes read, which is zero at end of file.
    const auto readBlock = [handle = file.handle] (unsigned char* buffer, size_t capacity) -> long long {
        DWORD got = 0;
        if (! ReadFile (handle, buffer, (DWORD) capacity, &got, nullptr))
            return -1;
        return got;
    };
    if (! hashBlocks (digest, readBlock))
        return std::nullopt;

    auto hex = digest.finishHex();
    // An empty text is how finishHex reports a digest that could not be finished.
    if (hex.empty())
        return std::nullopt;
    return hex;
}
} // namespace platform
