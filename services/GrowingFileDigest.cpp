/*
 * Hashes a file while another thread still writes it, feeding the SHA-256 and the signature digest
 * from the same reads. catchUp opens the stream on first use and reads up to a byte budget; finish
 * reads the rest and answers the digest only when the hashed count equals the file's size, after
 * which signatureDigest is available.
 */
#include "services/GrowingFileDigest.h"

namespace dock
{
GrowingFileDigest::GrowingFileDigest (juce::File fileToHash)
    : file (std::move (fileToHash)), buffer ((size_t) blockSize)
{
}

juce::int64 GrowingFileDigest::catchUp (juce::int64 maxBytes)
{
    // A failure sticks: later calls, finish included, hash nothing more.
    if (failed)
        return 0;

    if (stream == nullptr)
    {
        stream = std::make_unique<juce::FileInputStream> (file);
        if (stream->failedToOpen())
        {
            failed = true;
            return 0;
        }
    }

    // A read stops at what the writer has put down so far; the budget ends the pass like an end.
    juce::int64 done = 0;
    const auto readWithinBudget = [&] (unsigned char* block, size_t capacity) -> int
    {
        // The remaining budget caps each block: with maxBytes 4 MiB and 3 MiB done, a 1 MiB block
        // asks for 1 MiB; at zero nothing is read.
        const auto wanted = (int) juce::jmin ((juce::int64) capacity, maxBytes - done);
        if (wanted <= 0)
            return 0;

        const auto got = stream->read (block, wanted);
        if (got < 0 || stream->getStatus().failed())
            return -1;

        signature.update (block, (size_t) got);
        done += got;
        return got;
    };

    if (! platform::hashBlocks (sha, readWithinBudget, buffer.getData(), (size_t) blockSize))
        failed = true;

    hashed += done;
    return done;
}

juce::String GrowingFileDigest::finish()
{
    catchUp (std::numeric_limits<juce::int64>::max());
    stream.reset();

    if (failed || hashed != file.getSize())
        return {};

    const auto hex = sha.finishHex();
    finished = ! hex.empty();
    return juce::String (hex.c_str());
}

const platform::CodeSignatureDigest* GrowingFileDigest::signatureDigest() const
{
    return finished ? &signature : nullptr;
}
} // namespace dock
