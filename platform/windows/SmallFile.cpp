#include "platform/SmallFile.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform
{
namespace
{
    // Reads up to `capacity` bytes; a disk file gives fewer only at its end.
    std::optional<std::string> readAll (HANDLE file, std::size_t capacity)
    {
        std::string data (capacity, '\0');
        std::size_t got = 0;

        while (got < capacity)
        {
            DWORD n = 0;
            if (! ReadFile (file, data.data() + got, (DWORD) (capacity - got), &n, nullptr))
                return std::nullopt;
            if (n == 0)
                break;
            got += n;
        }

        data.resize (got);
        return data;
    }
} // namespace

std::optional<std::string> readSmallFile (const std::string& path, std::size_t maxBytes)
{
    // The same sharing as JUCE's FileInputStream; without FILE_FLAG_BACKUP_SEMANTICS a folder
    // cannot be opened.
    const HANDLE file = CreateFileW (windows::toWide (path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;

    std::optional<std::string> data;
    LARGE_INTEGER size {};

    if (GetFileType (file) == FILE_TYPE_DISK && GetFileSizeEx (file, &size) && size.QuadPart > 0
        && (unsigned long long) size.QuadPart <= maxBytes)
    {
        // One byte more than allowed: a file that has grown since is seen to be too large.
        data = readAll (file, (std::size_t) size.QuadPart + 1);
        if (data.has_value() && (data->empty() || data->size() > maxBytes))
            data.reset();
    }

    CloseHandle (file);
    return data;
}
} // namespace platform
