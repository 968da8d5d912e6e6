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
    InstanceLock() = default;
    ~InstanceLock();

    InstanceLock (const InstanceLock&) = delete;
    InstanceLock& operator= (const InstanceLock&) = delete;

    /** Whether this lock stands in for JUCE's single-instance guard on this platform. */
    static bool replacesFrameworkGuard();

    /** Tries to take the lock on the file (UTF-8 path; created when missing, with its folder
        existing). False when another process holds it, or when the file cannot be opened: a copy
        that cannot tell must not run beside another. Always true where the framework guards. */
    bool tryAcquire (const std::string& lockFilePath);

private:
    int handle = -1;
};
} // namespace platform
