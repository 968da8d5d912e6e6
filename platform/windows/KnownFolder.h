// The shell's known folders, for the Windows implementations.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>

namespace platform::windows
{
/** SHGetKnownFolderPath with flags 0 and no access token, as UTF-8; nothing when the call fails.
    The shell's text is released with CoTaskMemFree on every path. */
std::optional<std::string> knownFolderPath (REFKNOWNFOLDERID id);
} // namespace platform::windows
