#pragma once

#include <string>

namespace platform
{
/** Hands a web address to the user's default browser, unchanged and without a shell; true when
    the opener could be started (whether a browser then shows it is not known).
    Windows: ShellExecuteW with the verb "open", the address as the file, no parameters, no folder
    and SW_SHOWNORMAL; true when its answer, taken as an unsigned number, is above 32.
    Linux: xdg-open, looked up in PATH, with the address as its only argument; the call does not
    wait for it, and it is reaped when it ends. */
bool openWebAddress (const std::string& address);
} // namespace platform
