#pragma once

#include "services/JuceCore.h"

#include "platform/CodeSignatureDigest.h"
#include "platform/Sha256Stream.h"

namespace dock
{
/** The SHA-256 digest of a file that another thread is still writing from start to end, taken
    while it grows, so that little is left to hash once the writer is done. The result equals
    fileSha256Hex of the finished file. The same pass feeds what the code-signature check takes
    from the bytes (the Authenticode image digest on Linux), so the check need not read the file
    again either. */
class GrowingFileDigest
{
public:
    explicit GrowingFileDigest (juce::File fileToHash);

    /** Hashes up to maxBytes of what has been written since the last call; answers how many
        bytes it hashed (0 when nothing new was there, or reading failed). */
    juce::int64 catchUp (juce::int64 maxBytes);

    /** Once the writer is done: hashes the rest and answers the digest text; empty when the file
        could not be read or does not hold exactly the bytes hashed. Closes the file. */
    juce::String finish();

    /** After a successful finish: what the signature check can use for the finished file;
        nothing before, or when reading failed. */
    const platform::CodeSignatureDigest* signatureDigest() const;

private:
    juce::File file;
    std::unique_ptr<juce::FileInputStream> stream;
    platform::Sha256Stream sha;
    platform::CodeSignatureDigest signature;
    juce::HeapBlock<unsigned char> buffer;
    juce::int64 hashed = 0;
    bool failed = false;
    bool finished = false;

    static constexpr int blockSize = 1 << 20;

    JUCE_DECLARE_NON_COPYABLE (GrowingFileDigest)
};
} // namespace dock
