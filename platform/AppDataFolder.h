#pragma once

#include <optional>
#include <string>

namespace platform
{
/** The current user's local (non-roaming) application data folder.
    Windows: SHGetKnownFolderPath(FOLDERID_LocalAppData). Linux: $XDG_DATA_HOME when it is set,
    absolute and UTF-8, else ~/.local/share. Nothing when the system names no folder; an empty text when it
    names an empty one. */
std::optional<std::string> localAppDataFolder();
} // namespace platform
