#include "platform/FileCopy.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform
{
namespace
{
    bool writeAll (HANDLE file, const char* bytes, std::size_t size)
    {
        for (std::size_t written = 0; written < size;)
        {
            const auto chunk = (DWORD) (size - written < 0x40000000 ? size - written : 0x40000000);
            DWORD n = 0;
            if (! WriteFile (file, bytes + written, chunk, &n, nullptr) || n == 0)
                return false;
            written += n;
        }
        return true;
    }

    /** Opens an existing file for writing and flushes what the system still holds of it. */
    bool flushToDisk (const std::wstring& path)
    {
        const HANDLE file = CreateFileW (path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        const bool flushed = FlushFileBuffers (file) != 0;
        return (CloseHandle (file) != 0) && flushed;
    }

    bool moveReplacing (const std::string& replacement, const std::string& destination, DWORD flags)
    {
        return MoveFileExW (windows::toWide (replacement).c_str(), windows::toWide (destination).c_str(),
                            MOVEFILE_REPLACE_EXISTING | flags) != 0;
    }
} // namespace

bool writeNewFile (const std::string& path, const void* data, std::size_t size)
{
    const auto wide = windows::toWide (path);
    const HANDLE file = CreateFileW (wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;

    // Without the flush a power cut after the rename that follows can leave the name on an empty file.
    bool ok = writeAll (file, static_cast<const char*> (data), size) && FlushFileBuffers (file) != 0;
    ok = (CloseHandle (file) != 0) && ok;

    if (! ok)
        DeleteFileW (wide.c_str());
    return ok;
}

bool copyFile (const std::string& source, const std::string& destination)
{
    // Fails when the destination exists (bFailIfExists), as on the other platforms.
    const auto to = windows::toWide (destination);
    const bool taken = GetFileAttributesW (to.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (CopyFileW (windows::toWide (source).c_str(), to.c_str(), TRUE) != 0)
    {
        if (flushToDisk (to))
            return true;
    }

    // A copy that failed part of the way (a full disk) may leave its beginning behind; a name that
    // was already taken belongs to someone else and stays.
    if (! taken)
        DeleteFileW (to.c_str());
    return false;
}

bool replaceFile (const std::string& replacement, const std::string& destination)
{
    return moveReplacing (replacement, destination, MOVEFILE_WRITE_THROUGH);
}

bool renameFile (const std::string& replacement, const std::string& destination)
{
    return moveReplacing (replacement, destination, 0);
}

bool linkOrCopyFile (const std::string& source, const std::string& destination)
{
    // A failed link (another volume, a file system without links, a taken name) leaves the copy to
    // say what is possible: it refuses a taken name and a missing source in the same way.
    const auto from = windows::toWide (source);
    if (flushToDisk (from) && CreateHardLinkW (windows::toWide (destination).c_str(), from.c_str(), nullptr) != 0)
        return true;
    return copyFile (source, destination);
}

void writeBehind (const std::string&)
{
}
} // namespace platform
