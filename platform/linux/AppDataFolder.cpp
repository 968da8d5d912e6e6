/*
 * Picks the user's local data folder: XDG_DATA_HOME when it holds an absolute path, else home's
 * .local/share, else nothing.
 */
#include "platform/AppDataFolder.h"

#include "platform/linux/Environment.h"

namespace platform
{
std::optional<std::string> localAppDataFolder()
{
    // An empty or relative value is skipped.
    if (auto xdg = linux_env::textVariable ("XDG_DATA_HOME"); xdg && ! xdg->empty() && xdg->front() == '/')
        return xdg;

    if (auto home = linux_env::homeFolder())
        return *home + "/.local/share";

    return std::nullopt;
}
} // namespace platform
