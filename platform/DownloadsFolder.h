#pragma once

#include <optional>
#include <string>

namespace platform
{
/** The user's Downloads folder as the system names it, whether or not it exists.
    Windows: SHGetKnownFolderPath(FOLDERID_Downloads). Linux: XDG_DOWNLOAD_DIR of the XDG user-dirs
    file ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs), "$HOME" expanded.
    Nothing when the system names none, or names it in bytes that are not UTF-8. */
std::optional<std::string> knownDownloadsFolder();

/** The user's profile (home) folder. Windows: SHGetSpecialFolderPathW(CSIDL_PROFILE), not
    created. Linux: $HOME when absolute, else the password database's home. Nothing when unknown. */
std::optional<std::string> userProfileFolder();
} // namespace platform
