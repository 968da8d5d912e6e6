/*
 * Streams bytes into a SHA-256 hash kept by Windows CNG and renders the digest as lowercase hex.
 * Impl opens the algorithm provider and one hash object when the stream is made. update feeds the
 * hash and finishHex closes it. A single ok flag is shared by all three: any failure clears it,
 * and every later call then fails without touching the hash.
 */
#include "platform/Sha256Stream.h"

#include "platform/HexText.h"

#include <windows.h>
#include <bcrypt.h>

namespace platform
{
struct Sha256Stream::Impl
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = false;

    Impl()
    {
        ok = BCRYPT_SUCCESS (BCryptOpenAlgorithmProvider (&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))
             && BCRYPT_SUCCESS (BCryptCreateHash (algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    }

    ~Impl()
    {
        if (hash != nullptr)
            BCryptDestroyHash (hash);
        if (algorithm != nullptr)
            BCryptCloseAlgorithmProvider (algorithm, 0);
    }
};

Sha256Stream::Sha256Stream() : impl (std::make_unique<Impl>()) {}
Sha256Stream::~Sha256Stream() = default;

bool Sha256Stream::update (const void* data, size_t size)
{
    // BCryptHashData takes at most 4 GiB - 1 per call.
    const auto* bytes = static_cast<const unsigned char*> (data);
    while (impl->ok && size > 0)
    {
        // Pieces are at most 1 GiB, so a 3 GiB buffer is hashed in three calls.
        const ULONG piece = size > 0x40000000u ? 0x40000000u : (ULONG) size;
        impl->ok = BCRYPT_SUCCESS (BCryptHashData (impl->hash, const_cast<PUCHAR> (bytes), piece, 0));
        bytes += piece;
        size -= piece;
    }
    return impl->ok;
}

std::string Sha256Stream::finishHex()
{
    unsigned char digest[32];
    const bool done = impl->ok && BCRYPT_SUCCESS (BCryptFinishHash (impl->hash, digest, sizeof (digest), 0));
    // A finished CNG hash takes no more data, so later update calls return false and a second
    // finishHex gives an empty string.
    impl->ok = false;
    return done ? hex::lowerHex (digest, sizeof (digest)) : std::string();
}
} // namespace platform
