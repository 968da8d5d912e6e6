#include "platform/MailLauncher.h"

#include "platform/linux/ChildProcess.h"

namespace platform
{
namespace
{
/** Starts the opener with the address; true unless it could not start or failed within the bound. */
std::optional<bool> handOver (const char* opener, const std::string& address)
{
    const auto child = linux_child::startWithArgument (opener, address);
    if (! child)
        return std::nullopt;

    // Some mail programs run in the foreground of xdg-email: still running after the bound
    // means it took the address.
    const auto status = linux_child::exitStatusWithin (*child, mailOpenerVerdictMs);
    return ! status || *status == 0;
}
} // namespace

bool openMailAddress (const std::string& mailtoAddress)
{
    if (const auto taken = handOver ("xdg-email", mailtoAddress))
        return *taken;

    return handOver ("xdg-open", mailtoAddress).value_or (false);
}
} // namespace platform
