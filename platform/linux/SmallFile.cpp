#include "platform/SmallFile.h"

#include "platform/linux/FileDescriptor.h"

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
    const auto file = FileDescriptor::open (path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    off_t size = 0;

    if (! file.isPlainFile (size) || size <= 0 || (std::size_t) size > maxBytes)
        return std::nullopt;

    // One byte more than allowed: a file that has grown since is seen to be too large.
    auto data = readAll (file.get(), (std::size_t) size + 1);
    if (data.has_value() && (data->empty() || data->size() > maxBytes))
        data.reset();
    return data;
}
} // namespace platform
