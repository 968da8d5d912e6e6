#pragma once

#include <string>

namespace platform
{
/** Keeps one copy of the program running per user.
    Linux: an exclusive flock on a lock file in the user's own data folder, held while the object
    lives (and released by the system when the process ends); the file is never inherited by
    programs the process starts. JUCE's own guard there is one lock file for the whole machine,
    owned by whoever ran first, which shuts every other account out.
    Windows: JUCE's guard (a named mutex) already works per session, so nothing is taken here. */
class InstanceLock
{
public:
    /** What an attempt to take the lock came to. */
    enum class Outcome
    {
        taken,         ///< this process holds it (or the framework guards, where it does)
        heldElsewhere, ///< another process holds it: another copy runs
        unusable       ///< the lock file cannot be opened or locked; nothing tells whether a copy runs
    };

    struct Attempt
    {
        Outcome outcome = Outcome::unusable;

        /** For an unusable lock, the system's own words for what failed ("Read-only file system",
            "Is a directory"...); empty otherwise. */
        std::string problem;
    };

    InstanceLock() = default;
    ~InstanceLock();

    InstanceLock (const InstanceLock&) = delete;
    InstanceLock& operator= (const InstanceLock&) = delete;

    /** Whether this lock stands in for JUCE's single-instance guard on this platform. */
    static bool replacesFrameworkGuard();

    /** Tries to take the lock on the file (UTF-8 path; created when missing, with its folder
        existing; a symbolic link in its place is not followed). Only a lock another process holds
        answers heldElsewhere; a file that cannot be opened or locked answers unusable with the
        reason. Always taken where the framework guards. */
    Attempt tryAcquire (const std::string& lockFilePath);

private:
    int handle = -1;
};
} // namespace platform
