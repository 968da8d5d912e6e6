// Where the parts of a PE32 or PE32+ file lie that the Authenticode image digest leaves out. All
// of it comes from the headers at the start of the file, so it can be read before the rest of the
// file has arrived.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace platform::authenticode
{
struct PeLayout
{
    uint64_t checksumOffset = 0;      // the 4-byte checksum field of the optional header
    uint64_t certDirectoryOffset = 0; // the 8-byte certificate-table entry of the data directories
    uint64_t certTableOffset = 0;     // the certificate table; 0 and 0 when the file is unsigned
    uint64_t certTableSize = 0;
    uint64_t headersEnd = 0;          // end of the optional header

    /** Reads length bytes at offset; false when they are not there. */
    using Reader = std::function<bool (uint64_t offset, void* out, size_t length)>;

    /** Parses the headers through the reader; nothing when they are malformed or a read fails. */
    static std::optional<PeLayout> parseHeaders (const Reader& read);

    /** Whether the headers and the certificate table lie inside a file of this size. */
    bool fitsFileOf (uint64_t fileSize) const;

    bool operator== (const PeLayout& other) const;
};
} // namespace platform::authenticode
