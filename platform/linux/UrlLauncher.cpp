/*
 * Hands an address to xdg-open and reports only whether the child process started.
 */
#include "platform/UrlLauncher.h"

#include "platform/linux/ChildProcess.h"

namespace platform
{
bool openWebAddress (const std::string& address)
{
    const auto child = linux_child::startWithArgument ("xdg-open", address);
    if (! child)
        return false;

    linux_child::reapWhenDone (*child);
    return true;
}
} // namespace platform
