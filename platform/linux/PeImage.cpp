#include "platform/linux/PeImage.h"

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
    constexpr uint64_t dosHeaderSize = 0x40;
    constexpr uint64_t peOffsetField = 0x3c;
    constexpr uint64_t coffHeaderSize = 20;
    constexpr uint16_t pe32Magic = 0x10b;
    constexpr uint16_t pe32PlusMagic = 0x20b;
    constexpr uint64_t checksumField = 64;          // same place in PE32 and PE32+
    constexpr uint64_t pe32Directories = 96;        // data directories start here in PE32...
    constexpr uint64_t pe32PlusDirectories = 112;   // ...and here in PE32+
    constexpr uint32_t securityDirectory = 4;       // index of the certificate table
    constexpr uint64_t directoryEntrySize = 8;
    constexpr uint64_t winCertificateHeader = 8;    // dwLength, wRevision, wCertificateType
    constexpr uint16_t pkcsSignedDataType = 2;      // WIN_CERT_TYPE_PKCS_SIGNED_DATA
    // A signature is a few kilobytes; refusing absurd sizes keeps hostile files from costing memory.
    constexpr uint64_t maxSignatureSize = 16u << 20;
    constexpr size_t hashBlock = 1 << 20;

    uint16_t little16 (const unsigned char* p) { return (uint16_t) (p[0] | (p[1] << 8)); }
    uint32_t little32 (const unsigned char* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }
} // namespace

PeImage::PeImage (int f, uint64_t size) : fd (f), fileSize (size) {}

PeImage::~PeImage()
{
    ::close (fd);
}

std::unique_ptr<PeImage> PeImage::open (const std::string& path)
{
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return nullptr;
    }

    std::unique_ptr<PeImage> image (new PeImage (fd, (uint64_t) info.st_size));
    if (! image->parse())
        return nullptr;
    return image;
}

bool PeImage::read (uint64_t offset, void* out, size_t length) const
{
    if (offset > fileSize || length > fileSize - offset)
        return false;

    auto* bytes = static_cast<unsigned char*> (out);
    while (length > 0)
    {
        const ssize_t got = ::pread (fd, bytes, length, (off_t) offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        offset += (uint64_t) got;
        length -= (size_t) got;
    }
    return true;
}

std::optional<uint32_t> PeImage::read32 (uint64_t offset) const
{
    unsigned char b[4];
    if (! read (offset, b, sizeof (b)))
        return std::nullopt;
    return little32 (b);
}

std::optional<uint16_t> PeImage::read16 (uint64_t offset) const
{
    unsigned char b[2];
    if (! read (offset, b, sizeof (b)))
        return std::nullopt;
    return little16 (b);
}

bool PeImage::parse()
{
    unsigned char mz[2];
    if (fileSize < dosHeaderSize || ! read (0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z')
        return false;

    const auto peOffset = read32 (peOffsetField);
    unsigned char signature[4];
    if (! peOffset || ! read (*peOffset, signature, 4)
        || signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 || signature[3] != 0)
        return false;

    const uint64_t coff = (uint64_t) *peOffset + 4;
    const auto optionalSize = read16 (coff + 16);
    const uint64_t optional = coff + coffHeaderSize;
    if (! optionalSize || optional + *optionalSize > fileSize)
        return false;

    const auto magic = read16 (optional);
    if (! magic || (*magic != pe32Magic && *magic != pe32PlusMagic))
        return false;

    const uint64_t directories = *magic == pe32Magic ? pe32Directories : pe32PlusDirectories;
    const auto directoryCount = read32 (optional + directories - 4);
    const uint64_t certEntry = directories + securityDirectory * directoryEntrySize;
    if (! directoryCount || *directoryCount <= securityDirectory || certEntry + directoryEntrySize > *optionalSize)
        return false;

    checksumOffset = optional + checksumField;
    certDirectoryOffset = optional + certEntry;

    const auto tableOffset = read32 (certDirectoryOffset);
    const auto tableSize = read32 (certDirectoryOffset + 4);
    if (! tableOffset || ! tableSize)
        return false;

    if (*tableOffset == 0 || *tableSize == 0)
        return true; // unsigned

    // The table must lie inside the file, after the headers that are hashed around it.
    if (*tableOffset < certDirectoryOffset + directoryEntrySize || (uint64_t) *tableOffset + *tableSize > fileSize)
        return false;

    certTableOffset = *tableOffset;
    certTableSize = *tableSize;
    return true;
}

std::optional<std::vector<unsigned char>> PeImage::firstSignedData() const
{
    if (certTableSize < winCertificateHeader)
        return std::nullopt;

    unsigned char header[winCertificateHeader];
    if (! read (certTableOffset, header, sizeof (header)))
        return std::nullopt;

    const uint64_t length = little32 (header);
    const uint16_t type = little16 (header + 6);
    if (type != pkcsSignedDataType || length <= winCertificateHeader || length > certTableSize
        || length - winCertificateHeader > maxSignatureSize)
        return std::nullopt;

    std::vector<unsigned char> content ((size_t) (length - winCertificateHeader));
    if (! read (certTableOffset + winCertificateHeader, content.data(), content.size()))
        return std::nullopt;
    return content;
}

std::optional<std::vector<unsigned char>> PeImage::imageDigest (const EVP_MD* md) const
{
    struct ContextFree { void operator() (EVP_MD_CTX* c) const { EVP_MD_CTX_free (c); } };
    std::unique_ptr<EVP_MD_CTX, ContextFree> context (EVP_MD_CTX_new());
    if (context == nullptr || md == nullptr || EVP_DigestInit_ex (context.get(), md, nullptr) != 1)
        return std::nullopt;

    // Not zero-filled and no larger than the file: small files are checked often in tests.
    const size_t blockSize = (size_t) std::min<uint64_t> (hashBlock, std::max<uint64_t> (fileSize, 1));
    std::unique_ptr<unsigned char[]> block (new unsigned char[blockSize]);
    auto hashRange = [&] (uint64_t from, uint64_t to) {
        while (from < to)
        {
            const size_t length = (size_t) std::min<uint64_t> (to - from, blockSize);
            if (! read (from, block.get(), length) || EVP_DigestUpdate (context.get(), block.get(), length) != 1)
                return false;
            from += length;
        }
        return true;
    };

    const uint64_t tableEnd = certTableOffset + certTableSize;
    const bool hashed = hashRange (0, checksumOffset)
                        && hashRange (checksumOffset + 4, certDirectoryOffset)
                        && (certTableSize == 0 ? hashRange (certDirectoryOffset + directoryEntrySize, fileSize)
                                               : hashRange (certDirectoryOffset + directoryEntrySize, certTableOffset)
                                                     && hashRange (tableEnd, fileSize));
    if (! hashed)
        return std::nullopt;

    std::vector<unsigned char> digest ((size_t) EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex (context.get(), digest.data(), &length) != 1)
        return std::nullopt;
    digest.resize (length);
    return digest;
}
} // namespace platform::authenticode
