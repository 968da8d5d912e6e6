/*
 * Computes SHA-256 over data fed in pieces and gives it once as lowercase hex. The first failure
 * sticks, and finishing ends the stream, so later updates fail.
 */
#include "platform/Sha256Stream.h"

#include "platform/HexText.h"

#include <openssl/evp.h>

namespace platform
{
struct Sha256Stream::Impl
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Members initialise in declaration order, so this sees the context already allocated.
    bool ok = context != nullptr && EVP_DigestInit_ex (context, EVP_sha256(), nullptr) == 1;
    ~Impl() { EVP_MD_CTX_free (context); }
};

Sha256Stream::Sha256Stream() : impl (std::make_unique<Impl>()) {}
Sha256Stream::~Sha256Stream() = default;

bool Sha256Stream::update (const void* data, size_t size)
{
    // Once false it stays false, and OpenSSL is not called again.
    impl->ok = impl->ok && EVP_DigestUpdate (impl->context, data, size) == 1;
    return impl->ok;
}

std::string Sha256Stream::finishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A second finishHex finds ok false and returns an empty string.
    const bool done = impl->ok && EVP_DigestFinal_ex (impl->context, digest, &length) == 1 && length == 32;
    impl->ok = false;
    return done ? hex::lowerHex (digest, length) : std::string();
}
} // namespace platform
