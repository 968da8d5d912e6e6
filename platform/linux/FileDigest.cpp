/*
 * Computes a file's SHA-256 as hex by opening it, refusing folders and feeding read blocks to
 * hashBlocks. Any failure to open, stat, read or finish gives nothing.
 */
#include "platform/FileDigest.h"

#include "platform/Sha256Stream.h"
#include "platform/linux/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
std::optional<std::string> fileSha256Hex (const std::string& path)
{
    const auto file = FileDescriptor::open (path, O_RDONLY);
    if (! file.isOpen())
        return std::nullopt;

    // open() succeeds on a folder; reading it would not.
    struct stat info {};
    if (::fstat (file.get(), &info) != 0 || S_ISDIR (info.st_mode))
        return std::nullopt;

    ::posix_fadvise (file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    Sha256Stream digest;
    // A read interrupted by a signal is retried; end of file (0) and other errors go back to
    // hashBlocks as read returns them.
    const auto readBlock = [fd = file.get()] (unsigned char* buffer, size_t capacity) -> ssize_t {
        for (;;)
        {
            const auto got = ::read (fd, buffer, capacity);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    };
    if (! hashBlocks (digest, readBlock))
        return std::nullopt;

    auto hex = digest.finishHex();
    if (hex.empty())
        return std::nullopt;
    return hex;
}
} // namespace platform
