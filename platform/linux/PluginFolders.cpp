/*
 * Lists where VST3 plug-ins are looked for and which entries of such a folder are bundles. The two
 * system folders are always listed, and a per-user folder is added only when a home folder is
 * known. A bundle is an entry whose name ends in the suffix in any case, is valid UTF-8, and is a
 * folder.
 */
#include "platform/PluginFolders.h"

#include "platform/Utf8.h"
#include "platform/linux/Environment.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace platform
{
namespace
{
    bool endsWithIgnoringCase (const std::string& name, const std::string& suffix)
    {
        // The name must be strictly longer than the suffix, so an entry named only ".vst3" is
        // refused; "Synth.VST3" matches ".vst3" on its last five characters.
        return name.size() > suffix.size()
               && strcasecmp (name.c_str() + (name.size() - suffix.size()), suffix.c_str()) == 0;
    }

    // The listing's own type where the file system gives one; a link (followed) or an unknown
    // type asks stat.
    bool isFolder (const std::string& folder, const dirent& entry)
    {
        if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
            return entry.d_type == DT_DIR;

        struct stat info {};
        return stat ((folder + "/" + entry.d_name).c_str(), &info) == 0 && S_ISDIR (info.st_mode);
    }
} // namespace

std::vector<PluginFolderEntry> pluginFolders()
{
    std::vector<PluginFolderEntry> folders {
        { "/usr/lib/vst3", 0, 0 },
        { "/usr/local/lib/vst3", 0, 0 },
    };

    // Without a home folder the list holds the two system folders only.
    if (auto home = linux_env::homeFolder())
        folders.push_back ({ *home + "/.vst3", 0, 1 });

    return folders;
}

std::vector<std::string> bundleFolderNames (const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    DIR* listing = opendir (folder.c_str());
    // A folder that cannot be opened gives the same empty list as one without bundles.
    if (listing == nullptr)
        return names;

    while (const dirent* entry = readdir (listing))
    {
        const std::string name (entry->d_name);
        // The name tests run first, so the stat that isFolder may need is made only for likely
        // bundles.
        if (endsWithIgnoringCase (name, suffix) && isValidUtf8Text (name) && isFolder (folder, *entry))
            names.push_back (name);
    }

    closedir (listing);
    return names;
}
} // namespace platform
