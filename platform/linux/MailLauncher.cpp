#include "platform/MailLauncher.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform
{
namespace
{
/** Runs the program (looked up in PATH) with one argument and waits for it: its exit status, or
    -1 when it could not be started. */
int runWithArgument (const char* program, const std::string& argument)
{
    std::string name (program);
    std::string value (argument);
    char* const arguments[] = { name.data(), value.data(), nullptr };

    pid_t child = 0;
    if (posix_spawnp (&child, program, nullptr, nullptr, arguments, environ) != 0)
        return -1;

    int status = 0;
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;

    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace

bool openMailAddress (const std::string& mailtoAddress)
{
    auto status = runWithArgument ("xdg-email", mailtoAddress);

    if (status < 0)
        status = runWithArgument ("xdg-open", mailtoAddress);

    return status == 0;
}
} // namespace platform
