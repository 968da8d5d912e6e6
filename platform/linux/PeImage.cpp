/*
 * Opens a file as a PE image and serves the Authenticode check from it. open accepts only a plain
 * file whose headers parse and fit its size; firstSignedData then reads the first
 * certificate-table entry and imageDigest streams the whole file through ImageHasher. Every read
 * goes through read, which refuses any range past the file's end.
 */
#include "platform/linux/PeImage.h"

#include "platform/linux/ImageHasher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::authenticode
{
namespace
{
    constexpr uint64_t winCertificateHeader = 8;    // dwLength, wRevision, wCertificateType
    constexpr uint16_t pkcsSignedDataType = 2;      // WIN_CERT_TYPE_PKCS_SIGNED_DATA
    // A signature is a few kilobytes; refusing absurd sizes keeps hostile files from costing memory.
    constexpr uint64_t maxSignatureSize = 16u << 20;
    // Hashing reads the file in blocks of at most 1 MiB.
    constexpr size_t hashBlock = 1 << 20;

    uint16_t little16 (const unsigned char* p) { return (uint16_t) (p[0] | (p[1] << 8)); }
    uint32_t little32 (const unsigned char* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }
} // namespace

PeImage::PeImage (FileDescriptor f, uint64_t size) : file (std::move (f)), fileSize (size) {}

PeImage::~PeImage() = default;

std::unique_ptr<PeImage> PeImage::open (const std::string& path)
{
    auto file = FileDescriptor::open (path, O_RDONLY);
    off_t size = 0;
    if (! file.isPlainFile (size))
        return nullptr;

    std::unique_ptr<PeImage> image (new PeImage (std::move (file), (uint64_t) size));
    if (! image->parse())
        return nullptr;
    return image;
}

bool PeImage::read (uint64_t offset, void* out, size_t length) const
{
    // Written as a subtraction so offset plus length cannot overflow: with fileSize 100, offset 90
    // and length 20 the read fails because 20 > 10.
    if (offset > fileSize || length > fileSize - offset)
        return false;

    auto* bytes = static_cast<unsigned char*> (out);
    while (length > 0)
    {
        const ssize_t got = ::pread (file.get(), bytes, length, (off_t) offset);
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 before length is reached counts as failure, so the loop cannot spin.
        if (got <= 0)
            return false;
        bytes += got;
        offset += (uint64_t) got;
        length -= (size_t) got;
    }
    return true;
}

bool PeImage::parse()
{
    // The headers are parsed through this object's bounds-checked read, so a truncated header ends
    // the parse instead of reading past the file.
    const auto headers = PeLayout::parseHeaders ([this] (uint64_t offset, void* out, size_t length) { return read (offset, out, length); });
    if (! headers || ! headers->fitsFileOf (fileSize))
        return false;

    layout = *headers;
    return true;
}

std::optional<std::vector<unsigned char>> PeImage::firstSignedData() const
{
    if (layout.certTableSize < winCertificateHeader)
        return std::nullopt;

    unsigned char header[winCertificateHeader];
    if (! read (layout.certTableOffset, header, sizeof (header)))
        return std::nullopt;

    // The WIN_CERTIFICATE length counts its own 8-byte header: a length of 0x1008 gives 0x1000
    // bytes of content, and the whole entry must fit inside the table.
    const uint64_t length = little32 (header);
    // The type follows the 4-byte length and the 2-byte revision.
    const uint16_t type = little16 (header + 6);
    if (type != pkcsSignedDataType || length <= winCertificateHeader || length > layout.certTableSize
        || length - winCertificateHeader > maxSignatureSize)
        return std::nullopt;

    std::vector<unsigned char> content ((size_t) (length - winCertificateHeader));
    if (! read (layout.certTableOffset + winCertificateHeader, content.data(), content.size()))
        return std::nullopt;
    return content;
}

std::optional<std::vector<unsigned char>> PeImage::imageDigest (const EVP_MD* md) const
{
    ImageHasher hasher (layout, md);

    // Not zero-filled and no larger than the file: small files are checked often in tests.
    const size_t blockSize = (size_t) std::min<uint64_t> (hashBlock, std::max<uint64_t> (fileSize, 1));
    std::unique_ptr<unsigned char[]> block (new unsigned char[blockSize]);

    for (uint64_t from = 0; from < fileSize;)
    {
        const size_t length = (size_t) std::min<uint64_t> (fileSize - from, blockSize);
        if (! read (from, block.get(), length) || ! hasher.update (block.get(), length))
            return std::nullopt;
        from += length;
    }
    return hasher.digest();
}
} // namespace platform::authenticode
