#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform
{
/** SHA-256 over bytes handed over piece by piece, through the system's own hashing (Windows: CNG;
    Linux: OpenSSL's EVP interface). Lets a caller hash a file while it is still being written. */
class Sha256Stream
{
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream (const Sha256Stream&) = delete;
    Sha256Stream& operator= (const Sha256Stream&) = delete;

    /** Adds bytes; false once hashing has failed (every later call then fails too). */
    bool update (const void* data, size_t size);

    /** The digest of everything added, as 64 lower-case hexadecimal digits; empty after a failure.
        Ends the stream: further calls fail. */
    std::string finishHex();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace platform
