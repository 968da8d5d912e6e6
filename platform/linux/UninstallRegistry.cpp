#include "platform/UninstallRegistry.h"

namespace platform
{
// Linux keeps no uninstall registrations: system copies there were never put in place by a setup
// of the maker's, so the list is empty and no sub-key can be read.
std::optional<std::vector<std::string>> uninstallRegistrationNames()
{
    return std::vector<std::string>();
}

std::optional<UninstallRegistrationValues> readUninstallRegistration (const std::string&)
{
    return std::nullopt;
}
} // namespace platform
