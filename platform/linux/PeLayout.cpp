/*
 * Finds, from a PE file's headers alone, the offsets the Authenticode digest skips, reading every
 * field through the caller's Reader. parseHeaders follows the DOS header to the PE signature, the
 * COFF header and the optional header, picks the PE32 or PE32+ data-directory offset by the magic,
 * and reads the certificate-table entry. fitsFileOf then checks the result against a real file
 * size.
 */
#include "platform/linux/PeLayout.h"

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

    std::optional<uint32_t> read32 (const PeLayout::Reader& read, uint64_t offset)
    {
        unsigned char b[4];
        if (! read (offset, b, sizeof (b)))
            return std::nullopt;
        return (uint32_t) b[0] | ((uint32_t) b[1] << 8) | ((uint32_t) b[2] << 16) | ((uint32_t) b[3] << 24);
    }

    std::optional<uint16_t> read16 (const PeLayout::Reader& read, uint64_t offset)
    {
        unsigned char b[2];
        if (! read (offset, b, sizeof (b)))
            return std::nullopt;
        return (uint16_t) (b[0] | (b[1] << 8));
    }
} // namespace

std::optional<PeLayout> PeLayout::parseHeaders (const Reader& read)
{
    unsigned char mz[2];
    unsigned char dosEnd;
    // Reading the last DOS-header byte first makes any file shorter than 64 bytes fail before the
    // fields inside it are used.
    if (! read (dosHeaderSize - 1, &dosEnd, 1) || ! read (0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z')
        return std::nullopt;

    // The field at 0x3c holds the file offset of the "PE\0\0" signature.
    const auto peOffset = read32 (read, peOffsetField);
    unsigned char signature[4];
    if (! peOffset || ! read (*peOffset, signature, 4)
        || signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 || signature[3] != 0)
        return std::nullopt;

    // The COFF header follows the 4-byte signature, and its optional-header size field sits 16
    // bytes into it.
    const uint64_t coff = (uint64_t) *peOffset + 4;
    const auto optionalSize = read16 (read, coff + 16);
    const uint64_t optional = coff + coffHeaderSize;
    if (! optionalSize)
        return std::nullopt;

    const auto magic = read16 (read, optional);
    if (! magic || (*magic != pe32Magic && *magic != pe32PlusMagic))
        return std::nullopt;

    // Example: PE32 with the signature at 0x80 puts COFF at 0x84, the optional header at 0x98, the
    // checksum at 0xd8 and the certificate entry at 0x98 + 96 + 32 = 0x118.
    const uint64_t directories = *magic == pe32Magic ? pe32Directories : pe32PlusDirectories;
    // The number of data directories is the 4-byte field just before them.
    const auto directoryCount = read32 (read, optional + directories - 4);
    const uint64_t certEntry = directories + securityDirectory * directoryEntrySize;
    // The certificate entry must be among the listed directories (more than four) and inside the
    // optional header's declared size.
    if (! directoryCount || *directoryCount <= securityDirectory || certEntry + directoryEntrySize > *optionalSize)
        return std::nullopt;

    PeLayout layout;
    layout.checksumOffset = optional + checksumField;
    layout.certDirectoryOffset = optional + certEntry;
    layout.headersEnd = optional + *optionalSize;

    const auto tableOffset = read32 (read, layout.certDirectoryOffset);
    const auto tableSize = read32 (read, layout.certDirectoryOffset + 4);
    if (! tableOffset || ! tableSize)
        return std::nullopt;

    if (*tableOffset == 0 || *tableSize == 0)
        return layout; // unsigned

    // The table lies after the headers that are hashed around it.
    if (*tableOffset < layout.certDirectoryOffset + directoryEntrySize)
        return std::nullopt;

    layout.certTableOffset = *tableOffset;
    layout.certTableSize = *tableSize;
    return layout;
}

bool PeLayout::fitsFileOf (uint64_t fileSize) const
{
    // Every term comes from 32-bit fields or small offsets added to them, so neither sum can
    // overflow 64 bits.
    return headersEnd <= fileSize && certTableOffset + certTableSize <= fileSize;
}

bool PeLayout::operator== (const PeLayout& other) const
{
    // Two layouts are equal only when all five offsets and sizes match.
    return checksumOffset == other.checksumOffset && certDirectoryOffset == other.certDirectoryOffset
           && certTableOffset == other.certTableOffset && certTableSize == other.certTableSize
           && headersEnd == other.headersEnd;
}
} // namespace platform::authenticode
