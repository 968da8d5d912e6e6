#pragma once

#include <string>

namespace platform
{
/** How long, in milliseconds, the Linux mail launcher waits for the opener's verdict before it
    takes a still-running opener as success (the caller's thread waits that long at most). */
constexpr int mailOpenerVerdictMs = 1000;

/** Hands a "mailto:" address to the system's mail program; true when the system took it.
    Windows: ShellExecuteW with no window, the default verb, the address as the file, an empty
    parameter string, no folder and SW_SHOWDEFAULT; true when its answer, taken as an unsigned
    number, is above 32.
    Linux: the desktop's opener, xdg-email (xdg-open when xdg-email cannot be started), with the
    address as its only argument and no shell; false when it cannot be started or ends with a
    status other than 0 within mailOpenerVerdictMs, true otherwise. An opener still running then
    is not waited for (it is reaped when it ends). */
bool openMailAddress (const std::string& mailtoAddress);
} // namespace platform
