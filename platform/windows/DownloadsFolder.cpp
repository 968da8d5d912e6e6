#include "platform/DownloadsFolder.h"

#include "platform/windows/WideText.h"

#include <shlobj.h>

namespace platform
{
std::optional<std::string> knownDownloadsFolder()
{
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath (FOLDERID_Downloads, 0, nullptr, &path);

    std::optional<std::string> result;
    if (SUCCEEDED (hr) && path != nullptr)
        result = windows::toUtf8 (path);

    CoTaskMemFree (path); // the shell allocates the text even when the call fails
    return result;
}

std::optional<std::string> userProfileFolder()
{
    wchar_t path[MAX_PATH] = {};
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_PROFILE, FALSE))
        return std::nullopt;
    return windows::toUtf8 (path);
}
} // namespace platform
