#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{
namespace
{
InstanceLock::Attempt unusable (int error)
{
    // The C locale's texts: the program never switches the process's messages to the user's.
    return { InstanceLock::Outcome::unusable, std::strerror (error) };
}
} // namespace

InstanceLock::~InstanceLock()
{
    if (handle >= 0)
        close (handle);
}

bool InstanceLock::replacesFrameworkGuard()
{
    return true;
}

InstanceLock::Attempt InstanceLock::tryAcquire (const std::string& lockFilePath)
{
    if (handle >= 0)
        return { Outcome::taken, {} };

    // Close-on-exec: an opener started later (a browser that lives on) must not keep the lock.
    const auto file = open (lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return unusable (errno);

    int result = 0;
    while ((result = flock (file, LOCK_EX | LOCK_NB)) < 0 && errno == EINTR) {}

    if (result < 0)
    {
        const auto error = errno;
        close (file);
        return error == EWOULDBLOCK ? Attempt { Outcome::heldElsewhere, {} } : unusable (error);
    }

    handle = file;
    return { Outcome::taken, {} };
}
} // namespace platform
