#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

/** Feeds everything a source gives to the digest, block by block, through the caller's buffer:
    `read (buffer, capacity)` answers the number of bytes it put into the buffer, 0 at the end, or
    a negative number when reading failed. Answers false on a failed read or update. */
template <typename ReadBlock>
bool hashBlocks (Sha256Stream& digest, ReadBlock&& read, unsigned char* block, size_t blockSize)
{
    for (;;)
    {
        const auto got = read (block, blockSize);
        if (got == 0)
            return true;
        if (got < 0 || ! digest.update (block, (size_t) got))
            return false;
    }
}

/** The same with a buffer of its own. Large blocks keep the system-call count low; 1 MiB is past
    the point where it matters. */
template <typename ReadBlock>
bool hashBlocks (Sha256Stream& digest, ReadBlock&& read, size_t blockSize = size_t { 1 } << 20)
{
    std::vector<unsigned char> block (blockSize);
    return hashBlocks (digest, std::forward<ReadBlock> (read), block.data(), block.size());
}
} // namespace platform
