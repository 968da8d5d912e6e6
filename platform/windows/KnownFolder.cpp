#include "platform/windows/KnownFolder.h"

#include "platform/windows/WideText.h"

namespace platform::windows
{
std::optional<std::string> knownFolderPath (REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath (id, 0, nullptr, &path);

    std::optional<std::string> result;
    if (SUCCEEDED (hr) && path != nullptr)
        result = toUtf8 (path);

    CoTaskMemFree (path); // the shell allocates the text even when the call fails
    return result;
}
} // namespace platform::windows
