#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform
{
/** The three values of one uninstall registration that the manager reads. A value that is missing,
    unreadable or not a (possibly expandable) string reads as empty; expandable ones stay unexpanded. */
struct UninstallRegistrationValues
{
    std::string publisher;
    std::string displayName;
    std::string quietUninstallString;
};

/** The sub-key names of HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall in
    the 64-bit registry view, in enumeration order. The walk ends at the first entry that cannot be
    read (a name longer than 255 characters ends it too). Nothing when the key cannot be opened.
    Linux has no such registrations: an empty list. */
std::optional<std::vector<std::string>> uninstallRegistrationNames();

/** The values of one sub-key of that key (64-bit view); nothing when it cannot be opened.
    Linux: always nothing. */
std::optional<UninstallRegistrationValues> readUninstallRegistration (const std::string& subKeyName);
} // namespace platform
