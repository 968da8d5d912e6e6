// Small helpers shared by the Linux implementations.
#pragma once

#include <optional>
#include <string>

namespace platform::linux_env
{
/** The value of an environment variable, or nothing when it is not set. */
std::optional<std::string> variable (const char* name);

/** $HOME when set and absolute, else the home folder of the password database; nothing if neither. */
std::optional<std::string> homeFolder();
} // namespace platform::linux_env
