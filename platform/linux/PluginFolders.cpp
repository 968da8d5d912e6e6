#include "platform/PluginFolders.h"

#include "platform/linux/Environment.h"

namespace platform
{
std::vector<PluginFolderEntry> pluginFolders()
{
    std::vector<PluginFolderEntry> folders {
        { "/usr/lib/vst3", 0, 0 },
        { "/usr/local/lib/vst3", 0, 0 },
    };

    if (auto home = linux_env::homeFolder())
        folders.push_back ({ *home + "/.vst3", 0, 1 });

    return folders;
}
} // namespace platform
