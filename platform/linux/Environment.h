// Small helpers shared by the Linux implementations.
#pragma once

#include <optional>
#include <string>

namespace platform::linux_env
{
/** The value of an environment variable, or nothing when it is not set. */
std::optional<std::string> variable (const char* name);

/** The value of an environment variable when it is set and its bytes are UTF-8 text (paths handed
    out by the platform layer are); nothing otherwise. */
std::optional<std::string> textVariable (const char* name);

/** $HOME when set, absolute and UTF-8, else the home folder of the password database when that is
    absolute and UTF-8; nothing otherwise. */
std::optional<std::string> homeFolder();
} // namespace platform::linux_env
