#pragma once

#include <string>

namespace platform
{
/** How an elevated start ended. */
enum class ElevatedStart
{
    waited,     // the program was started; it ended or the wait ran out
    refused,    // the user refused the elevation prompt
    notStarted  // it could not be started for any other reason
};

/** Starts a program with administrator rights and waits for it to end, at most timeoutMs
    milliseconds; the program is not touched when the wait runs out, and its exit code is not read.
    Windows: ShellExecuteExW with the verb "runas", then WaitForSingleObject.
    Linux: no elevated start is available, so always notStarted. */
ElevatedStart runElevatedAndWait (const std::string& program, const std::string& parameters, unsigned int timeoutMs);
} // namespace platform
