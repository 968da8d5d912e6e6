#include "platform/AppDataFolder.h"

#include "platform/windows/WideText.h"

#include <shlobj.h>

namespace platform
{
std::optional<std::string> localAppDataFolder()
{
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath (FOLDERID_LocalAppData, 0, nullptr, &path);

    std::optional<std::string> result;
    if (SUCCEEDED (hr) && path != nullptr)
        result = windows::toUtf8 (path);

    CoTaskMemFree (path); // the shell allocates the text even when the call fails
    return result;
}
} // namespace platform
