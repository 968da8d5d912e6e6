#include "platform/SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
    // Reads up to `capacity` bytes; a plain file gives fewer only at its end.
    std::optional<std::string> readAll (int fd, std::size_t capacity)
    {
        std::string data (capacity, '\0');
        std::size_t got = 0;

        while (got < capacity)
        {
            const auto n = ::read (fd, data.data() + got, capacity - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            got += (std::size_t) n;
        }

        data.resize (got);
        return data;
    }
} // namespace

std::optional<std::string> readSmallFile (const std::string& path, std::size_t maxBytes)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer; fstat then refuses it.
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;

    std::optional<std::string> data;
    struct stat info {};

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size > 0 && (std::size_t) info.st_size <= maxBytes)
    {
        // One byte more than allowed: a file that has grown since is seen to be too large.
        data = readAll (fd, (std::size_t) info.st_size + 1);
        if (data.has_value() && (data->empty() || data->size() > maxBytes))
            data.reset();
    }

    ::close (fd);
    return data;
}
} // namespace platform
