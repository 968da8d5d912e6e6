#include "platform/linux/ChildProcess.h"

#include <cerrno>
#include <thread>

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::linux_child
{
namespace
{
/** A descriptor that becomes readable when the child ends (Linux 5.3 and later), or -1. */
int openProcessHandle (pid_t child)
{
#ifdef SYS_pidfd_open
    return (int) syscall (SYS_pidfd_open, child, 0);
#else
    (void) child;
    return -1;
#endif
}

int statusOf (int waitStatus)
{
    return WIFEXITED (waitStatus) ? WEXITSTATUS (waitStatus) : -1;
}

/** The child's status if it has ended, without waiting. */
std::optional<int> endedStatus (pid_t child)
{
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid (child, &status, WNOHANG)) < 0 && errno == EINTR) {}

    if (reaped == child)
        return statusOf (status);
    if (reaped < 0)
        return -1; // not our child any more: nothing left to wait for
    return std::nullopt;
}

/** Waits until the child ends (its process handle, when there is one, becomes readable), the wake
    handle becomes readable or the bound passes. A negative descriptor is left out by poll. */
void waitForEnd (int processHandle, int wakeHandle, int boundMs)
{
    pollfd entries[] { { processHandle, POLLIN, 0 }, { wakeHandle, POLLIN, 0 } };
    while (poll (entries, 2, boundMs) < 0 && errno == EINTR) {}
}
} // namespace

std::optional<pid_t> startWithArgument (const char* program, const std::string& argument)
{
    std::string name (program);
    std::string value (argument);
    char* const arguments[] = { name.data(), value.data(), nullptr };

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init (&actions) != 0)
        return std::nullopt;

    // The opener may start a browser that lives on: it must not hold the program's files,
    // sockets or locks.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    pid_t child = 0;
    const auto result = posix_spawnp (&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy (&actions);

    if (result != 0)
        return std::nullopt;
    return child;
}

std::optional<int> exitStatusWithin (pid_t child, int boundMs, int wakeHandle)
{
    // Without a process handle (kernels before 5.3) the child's end is only seen once the bound passes.
    const auto handle = openProcessHandle (child);
    waitForEnd (handle, wakeHandle, boundMs);

    if (handle >= 0)
        close (handle);

    if (auto status = endedStatus (child))
        return status;

    reapWhenDone (child);
    return std::nullopt;
}

void reapWhenDone (pid_t child)
{
    std::thread ([child] {
        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
}
} // namespace platform::linux_child
