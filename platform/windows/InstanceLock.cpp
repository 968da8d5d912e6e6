#include "platform/InstanceLock.h"

namespace platform
{
InstanceLock::~InstanceLock() = default;

bool InstanceLock::replacesFrameworkGuard()
{
    return false;
}

bool InstanceLock::tryAcquire (const std::string&)
{
    return true;
}
} // namespace platform
