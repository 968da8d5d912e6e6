// The Authenticode image digest over a file's bytes handed over in order: every byte except the
// checksum field, the certificate-table directory entry and the certificate table itself.
#pragma once

#include "platform/linux/PeLayout.h"

#include <memory>
#include <optional>
#include <vector>

typedef struct evp_md_st EVP_MD;
typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace platform::authenticode
{
class ImageHasher
{
public:
    ImageHasher (const PeLayout& layout, const EVP_MD* md);
    ~ImageHasher();

    /** The next bytes of the file, following on from the last call (the first call starts at
        offset 0); false once hashing has failed. */
    bool update (const void* data, size_t size);

    /** Bytes handed over so far. */
    uint64_t position() const { return offset; }

    /** The digest of everything handed over; the hasher can go on afterwards. */
    std::optional<std::vector<unsigned char>> digest() const;

    ImageHasher (const ImageHasher&) = delete;
    ImageHasher& operator= (const ImageHasher&) = delete;

private:
    struct Range
    {
        uint64_t from, to;
    };

    std::vector<Range> skipped; // in file order, not overlapping
    EVP_MD_CTX* context;
    uint64_t offset = 0;
    bool ok;
};
} // namespace platform::authenticode
