/*
 * Finds the Downloads folder through the known-folder lookup and the profile folder through the
 * special-folder call, both as UTF-8.
 */
#include "platform/DownloadsFolder.h"

#include "platform/windows/KnownFolder.h"
#include "platform/windows/WideText.h"

namespace platform
{
std::optional<std::string> knownDownloadsFolder()
{
    return windows::knownFolderPath (FOLDERID_Downloads);
}

std::optional<std::string> userProfileFolder()
{
    wchar_t path[MAX_PATH] = {};
    // A failed lookup gives nothing rather than an empty path.
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_PROFILE, FALSE))
        return std::nullopt;
    return windows::toUtf8 (path);
}
} // namespace platform
