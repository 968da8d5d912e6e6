/*
 * Gives the user's local application data folder from the known-folder lookup.
 */
#include "platform/AppDataFolder.h"

#include "platform/windows/KnownFolder.h"

namespace platform
{
std::optional<std::string> localAppDataFolder()
{
    return windows::knownFolderPath (FOLDERID_LocalAppData);
}
} // namespace platform
