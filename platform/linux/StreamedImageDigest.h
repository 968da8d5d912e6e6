// The Authenticode image digest of a file taken while its bytes arrive, in the same pass as the
// SHA-256 of the whole file, so that the signature check need not read the file again.
#pragma once

#include "platform/linux/ImageHasher.h"
#include "platform/linux/PeLayout.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform::authenticode
{
class StreamedImageDigest
{
public:
    StreamedImageDigest();
    ~StreamedImageDigest();

    /** The file's next bytes, in order from its first. */
    void update (const void* data, size_t size);

    /** The image digest of the bytes given, when they are exactly the file the check has in
        hand: the same size, the same headers, and a digest algorithm that was computed (SHA-256,
        what signatures name today). Nothing otherwise: the check then reads the file. */
    std::optional<std::vector<unsigned char>> digestFor (const PeLayout& layout, uint64_t fileSize, const EVP_MD* md) const;

    StreamedImageDigest (const StreamedImageDigest&) = delete;
    StreamedImageDigest& operator= (const StreamedImageDigest&) = delete;

private:
    // The headers come first in any PE file that tools write; one whose layout is not known
    // within this many bytes is simply read again at the check.
    static constexpr size_t maxHeaderBytes = 64 * 1024;

    std::vector<unsigned char> head; // the first bytes, kept until the layout is known
    std::optional<PeLayout> layout;
    std::unique_ptr<ImageHasher> hasher;
    uint64_t received = 0;
    bool givenUp = false;

    void findLayout();
};
} // namespace platform::authenticode
