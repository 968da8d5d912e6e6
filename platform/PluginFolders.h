#pragma once

#include <string>
#include <vector>

namespace platform
{
/** One plug-in folder as the platform names it: an absolute UTF-8 path with the format and scope
    codes of the bundles in it (format 0 VST3, 1 AU; scope 0 all users, 1 the current user). */
struct PluginFolderEntry
{
    std::string path;
    int format = 0;
    int scope = 0;
};

/** The plug-in folders of this computer, folders for all users first.
    Windows: the child "VST3" of %CommonProgramFiles% ("C:\Program Files\Common Files" when it is
    not set; an empty value is used as it is, which names the current drive's root), then, only when
    %LOCALAPPDATA% is set and not empty, its "Programs\Common\VST3". Paths are made absolute with
    GetFullPathNameW.
    Linux: VST3's documented places, /usr/lib/vst3 and /usr/local/lib/vst3 for all users, then
    ~/.vst3 for the user (left out when no home folder is known). */
std::vector<PluginFolderEntry> pluginFolders();

/** The names of the folders lying directly in the folder whose names end with the suffix (ASCII
    letters in any case), in the order the system lists them. Names that are not UTF-8 text are
    left out: no text could name them. Nothing when the folder cannot be listed.
    Windows: FindFirstFileExW and FindNextFileW over "<folder>\\*". Linux: opendir and readdir,
    a folder by the listing's entry type, or by stat for a link (followed) or an unknown type. */
std::vector<std::string> bundleFolderNames (const std::string& folder, const std::string& suffix);
} // namespace platform
