// Starting a helper program (the desktop's opener) from the message thread without a shell and
// without waiting for it longer than a caller's bound.
#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

namespace platform::linux_child
{
/** Starts the program, looked up in PATH, with exactly one argument: no shell reads it, and none
    of the caller's descriptors beyond stdin, stdout and stderr reach the child. The child's id, or
    nothing when it could not be started. */
std::optional<pid_t> startWithArgument (const char* program, const std::string& argument);

/** Waits for the child at most boundMs milliseconds, and no longer than until wakeHandle (a
    descriptor; -1 for none) becomes readable: its exit status when it ended by then (-1 when a
    signal ended it); otherwise nothing, and the child is reaped in the background whenever it
    ends. Either way the child leaves no zombie behind. */
std::optional<int> exitStatusWithin (pid_t child, int boundMs, int wakeHandle = -1);

/** Reaps the child in the background whenever it ends; never blocks the caller. */
void reapWhenDone (pid_t child);
} // namespace platform::linux_child
