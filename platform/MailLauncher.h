#pragma once

#include <string>

namespace platform
{
/** Hands a "mailto:" address to the system's mail program; true when the system took it.
    Windows: ShellExecuteW with no window, the default verb, the address as the file, an empty
    parameter string, no folder and SW_SHOWDEFAULT; true when its answer, taken as an unsigned
    number, is above 32.
    Linux: the desktop's opener, xdg-email (xdg-open when xdg-email is missing), with the address as
    its only argument and no shell; true when it ends with status 0. */
bool openMailAddress (const std::string& mailtoAddress);
} // namespace platform
