#include "platform/FileDigest.h"

#include "platform/Sha256Stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{
    // Large blocks keep the system-call count low; 1 MiB is past the point where it matters.
    constexpr size_t blockSize = 1 << 20;

    struct FileHandle
    {
        explicit FileHandle (int f) : fd (f) {}
        ~FileHandle() { if (fd >= 0) ::close (fd); }
        FileHandle (const FileHandle&) = delete;
        FileHandle& operator= (const FileHandle&) = delete;
        int fd;
    };

    bool hashWholeFile (int fd, Sha256Stream& digest)
    {
        std::vector<unsigned char> block (blockSize);
        for (;;)
        {
            const ssize_t got = ::read (fd, block.data(), block.size());
            if (got == 0)
                return true;
            if (got < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (! digest.update (block.data(), (size_t) got))
                return false;
        }
    }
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
    if (! hashWholeFile (file.fd, digest))
        return std::nullopt;

    auto hex = digest.finishHex();
    if (hex.empty())
        return std::nullopt;
    return hex;
}
} // namespace platform
