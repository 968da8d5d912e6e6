#include "platform/FileDigest.h"

#include "platform/HexText.h"
#include "platform/windows/WideText.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

namespace platform
{
namespace
{
    constexpr DWORD blockSize = 1 << 20;

    struct Handles
    {
        HANDLE file = INVALID_HANDLE_VALUE;
        BCRYPT_ALG_HANDLE algorithm = nullptr;
        BCRYPT_HASH_HANDLE hash = nullptr;

        Handles() = default;
        Handles (const Handles&) = delete;
        Handles& operator= (const Handles&) = delete;

        ~Handles()
        {
            if (hash != nullptr)
                BCryptDestroyHash (hash);
            if (algorithm != nullptr)
                BCryptCloseAlgorithmProvider (algorithm, 0);
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle (file);
        }
    };

    bool hashWholeFile (const Handles& h)
    {
        std::vector<unsigned char> block (blockSize);
        for (;;)
        {
            DWORD got = 0;
            if (! ReadFile (h.file, block.data(), blockSize, &got, nullptr))
                return false;
            if (got == 0)
                return true;
            if (! BCRYPT_SUCCESS (BCryptHashData (h.hash, block.data(), got, 0)))
                return false;
        }
    }
} // namespace

std::optional<std::string> fileSha256Hex (const std::string& path)
{
    Handles h;
    // The same sharing as JUCE's FileInputStream; a folder cannot be opened this way.
    h.file = CreateFileW (windows::toWide (path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h.file == INVALID_HANDLE_VALUE)
        return std::nullopt;

    if (! BCRYPT_SUCCESS (BCryptOpenAlgorithmProvider (&h.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))
        || ! BCRYPT_SUCCESS (BCryptCreateHash (h.algorithm, &h.hash, nullptr, 0, nullptr, 0, 0)))
        return std::nullopt;

    if (! hashWholeFile (h))
        return std::nullopt;

    unsigned char digest[32] = {};
    if (! BCRYPT_SUCCESS (BCryptFinishHash (h.hash, digest, sizeof (digest), 0)))
        return std::nullopt;

    return hex::lowerHex (digest, sizeof (digest));
}
} // namespace platform
