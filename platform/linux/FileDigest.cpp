#include "platform/FileDigest.h"

#include "platform/Sha256Stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
    struct FileHandle
    {
        explicit FileHandle (int f) : fd (f) {}
        ~FileHandle() { if (fd >= 0) ::close (fd); }
        FileHandle (const FileHandle&) = delete;
        FileHandle& operator= (const FileHandle&) = delete;
        int fd;
    };
} // namespace

std::optional<std::string> fileSha256Hex (const std::string& path)
{
    FileHandle file (::open (path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0)
        return std::nullopt;

    // open() succeeds on a folder; reading it would not.
    struct stat info {};
    if (::fstat (file.fd, &info) != 0 || S_ISDIR (info.st_mode))
        return std::nullopt;

    ::posix_fadvise (file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    Sha256Stream digest;
    const auto readBlock = [fd = file.fd] (unsigned char* buffer, size_t capacity) -> ssize_t {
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
