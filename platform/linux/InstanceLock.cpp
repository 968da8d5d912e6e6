#include "platform/InstanceLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{
InstanceLock::~InstanceLock()
{
    if (handle >= 0)
        close (handle);
}

bool InstanceLock::replacesFrameworkGuard()
{
    return true;
}

bool InstanceLock::tryAcquire (const std::string& lockFilePath)
{
    if (handle >= 0)
        return true;

    // Close-on-exec: an opener started later (a browser that lives on) must not keep the lock.
    const auto file = open (lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return false;

    int result = 0;
    while ((result = flock (file, LOCK_EX | LOCK_NB)) < 0 && errno == EINTR) {}

    if (result < 0)
    {
        close (file);
        return false;
    }

    handle = file;
    return true;
}
} // namespace platform
