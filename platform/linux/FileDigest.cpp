#include "platform/FileDigest.h"

#include "platform/HexText.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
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

    struct DigestContextFree { void operator() (EVP_MD_CTX* c) const { EVP_MD_CTX_free (c); } };

    bool hashWholeFile (int fd, EVP_MD_CTX* context)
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
            if (EVP_DigestUpdate (context, block.data(), (size_t) got) != 1)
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

    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context (EVP_MD_CTX_new());
    if (context == nullptr || EVP_DigestInit_ex (context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;

    if (! hashWholeFile (file.fd, context.get()))
        return std::nullopt;

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex (context.get(), digest, &length) != 1 || length != 32)
        return std::nullopt;

    return hex::lowerHex (digest, length);
}
} // namespace platform
