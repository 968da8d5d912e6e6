/*
 * Reads environment variables and finds the home folder, accepting only absolute UTF-8 paths where
 * a path is wanted.
 */
#include "platform/linux/Environment.h"

#include "platform/Utf8.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform::linux_env
{
std::optional<std::string> variable (const char* name)
{
    // A variable that is set but empty gives an empty string, not nothing.
    if (const char* value = std::getenv (name))
        return std::string (value);
    return std::nullopt;
}

std::optional<std::string> textVariable (const char* name)
{
    if (auto value = variable (name); value && isValidUtf8Text (*value))
        return value;
    return std::nullopt;
}

std::optional<std::string> homeFolder()
{
    if (auto home = textVariable ("HOME"); home && ! home->empty() && home->front() == '/')
        return home;

    // Falls back to the password database entry of the real user id when HOME is unset, empty,
    // relative or not UTF-8.
    if (const passwd* entry = getpwuid (getuid()); entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/'
                                                   && isValidUtf8Text (entry->pw_dir))
        return std::string (entry->pw_dir);

    return std::nullopt;
}
} // namespace platform::linux_env
