/*
 * Builds the image digest while the file's bytes arrive. The first bytes are buffered until
 * PeLayout can parse the headers from them. A hasher is then seeded with the buffer and fed every
 * later byte directly. Hashing stops for good when the headers are not found within maxHeaderBytes
 * or the hasher fails. digestFor answers only when the streamed file matches the one being
 * checked.
 */
#include "platform/linux/StreamedImageDigest.h"

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <cstring>

namespace platform::authenticode
{
StreamedImageDigest::StreamedImageDigest() = default;
StreamedImageDigest::~StreamedImageDigest() = default;

void StreamedImageDigest::update (const void* data, size_t size)
{
    // The count runs on after giving up, so digestFor can still compare it with the file size.
    received += size;
    if (givenUp)
        return;

    if (hasher != nullptr)
    {
        givenUp = ! hasher->update (data, size);
        return;
    }

    const auto* bytes = static_cast<const unsigned char*> (data);
    head.insert (head.end(), bytes, bytes + size);
    findLayout();
}

void StreamedImageDigest::findLayout()
{
    layout = PeLayout::parseHeaders ([this] (uint64_t offset, void* out, size_t length) {
        // Written as a subtraction so offset plus length cannot overflow; a read past the bytes so
        // far fails, and parsing is retried on the next update.
        if (offset > head.size() || length > head.size() - offset)
            return false;
        std::memcpy (out, head.data() + offset, length);
        return true;
    });

    if (layout)
    {
        hasher = std::make_unique<ImageHasher> (*layout, EVP_sha256());
        givenUp = ! hasher->update (head.data(), head.size());
    }
    else
    {
        // With a 64 KiB limit, headers still unparsed after 65536 bytes end the attempt.
        givenUp = head.size() >= maxHeaderBytes;
    }

    if (layout || givenUp)
        std::vector<unsigned char>().swap (head);
}

std::optional<std::vector<unsigned char>> StreamedImageDigest::digestFor (const PeLayout& fileLayout, uint64_t fileSize,
                                                                          const EVP_MD* md) const
{
    // The hasher's own position must also equal the file size, so every byte reached it.
    if (givenUp || hasher == nullptr || ! layout || ! (*layout == fileLayout) || received != fileSize
        || hasher->position() != fileSize || md == nullptr || EVP_MD_get_type (md) != NID_sha256)
        return std::nullopt;
    return hasher->digest();
}
} // namespace platform::authenticode
