/*
 * Feeds a digest with a file's bytes in order, leaving out the three ranges the layout names.
 * update walks each buffer in runs that stop at every edge of a skipped range, carrying the
 * absolute file offset across calls, and digest finalises a copy of the context so hashing can go
 * on.
 */
#include "platform/linux/ImageHasher.h"

#include <openssl/evp.h>

#include <algorithm>

namespace platform::authenticode
{
// An unsigned file has certTableOffset and certTableSize 0, giving a range from 0 to 0 that no
// offset falls inside.
ImageHasher::ImageHasher (const PeLayout& layout, const EVP_MD* md)
    : skipped { { layout.checksumOffset, layout.checksumOffset + 4 },
                { layout.certDirectoryOffset, layout.certDirectoryOffset + 8 },
                { layout.certTableOffset, layout.certTableOffset + layout.certTableSize } },
      context (EVP_MD_CTX_new()),
      ok (context != nullptr && md != nullptr && EVP_DigestInit_ex (context, md, nullptr) == 1)
{
}

ImageHasher::~ImageHasher()
{
    EVP_MD_CTX_free (context);
}

bool ImageHasher::update (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    while (ok && size > 0)
    {
        // The run from here to the next edge of a skipped range, or to the end of the bytes given.
        uint64_t runEnd = offset + size;
        bool inside = false;
        // Example: with checksumOffset 216 and 100 bytes handed over from offset 200, bytes 200 to
        // 215 are hashed, 216 to 219 skipped, and 220 to 299 hashed when no other range starts
        // before 300.
        for (const auto& range : skipped)
        {
            if (offset >= range.from && offset < range.to)
            {
                inside = true;
                runEnd = std::min (runEnd, range.to);
                break;
            }
            if (range.from > offset)
            {
                runEnd = std::min (runEnd, range.from);
                break;
            }
        }

        const auto length = (size_t) (runEnd - offset);
        if (! inside)
            ok = EVP_DigestUpdate (context, bytes, length) == 1;
        bytes += length;
        size -= length;
        offset += length;
    }
    return ok;
}

std::optional<std::vector<unsigned char>> ImageHasher::digest() const
{
    if (! ok)
        return std::nullopt;

    struct ContextFree { void operator() (EVP_MD_CTX* c) const { EVP_MD_CTX_free (c); } };
    // Finalising a copy leaves context open, so later update and digest calls still work.
    std::unique_ptr<EVP_MD_CTX, ContextFree> copy (EVP_MD_CTX_new());
    std::vector<unsigned char> result ((size_t) EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (copy == nullptr || EVP_MD_CTX_copy_ex (copy.get(), context) != 1
        || EVP_DigestFinal_ex (copy.get(), result.data(), &length) != 1)
        return std::nullopt;
    result.resize (length);
    return result;
}
} // namespace platform::authenticode
