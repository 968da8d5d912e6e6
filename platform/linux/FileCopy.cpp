#include "platform/FileCopy.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{
    struct Descriptor
    {
        explicit Descriptor (int fdToOwn) : fd (fdToOwn) {}
        ~Descriptor() { if (fd >= 0) ::close (fd); }
        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;
        int fd;
    };

    bool copyByKernel (int in, int out, off_t size, bool& unsupported)
    {
        off_t done = 0;
        while (done < size)
        {
            const auto n = ::copy_file_range (in, nullptr, out, nullptr, (size_t) (size - done), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                // Another file system, or one that cannot do it: copy by hand, from the start.
                unsupported = done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP);
                return false;
            }
            if (n == 0)
                break; // the file got shorter while we copied; what was there is copied
            done += n;
        }
        return true;
    }

    bool copyByHand (int in, int out)
    {
        std::vector<char> buffer (1 << 20);
        for (;;)
        {
            const auto got = ::read (in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                return true;

            for (ssize_t written = 0; written < got;)
            {
                const auto n = ::write (out, buffer.data() + written, (size_t) (got - written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                written += n;
            }
        }
    }
} // namespace

bool copyFile (const std::string& source, const std::string& destination)
{
    Descriptor in (::open (source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (in.fd < 0 || ::fstat (in.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    Descriptor out (::open (destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.fd < 0)
        return false;

    bool unsupported = false;
    bool ok = copyByKernel (in.fd, out.fd, info.st_size, unsupported);
    if (! ok && unsupported)
        ok = ::lseek (in.fd, 0, SEEK_SET) == 0 && ::ftruncate (out.fd, 0) == 0 && ::lseek (out.fd, 0, SEEK_SET) == 0
             && copyByHand (in.fd, out.fd);

    ok = (::close (out.fd) == 0) && ok;
    out.fd = -1;

    if (! ok)
        ::unlink (destination.c_str());
    return ok;
}

bool replaceFile (const std::string& replacement, const std::string& destination)
{
    return ::rename (replacement.c_str(), destination.c_str()) == 0;
}
} // namespace platform
