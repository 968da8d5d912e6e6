/*
 * On Windows the lock never replaces the framework guard, and every acquisition attempt reports it
 * taken.
 */
#include "platform/InstanceLock.h"

namespace platform
{
InstanceLock::~InstanceLock() = default;

bool InstanceLock::replacesFrameworkGuard()
{
    return false;
}

InstanceLock::Attempt InstanceLock::tryAcquire (const std::string&)
{
    return { Outcome::taken, {} };
}
} // namespace platform
