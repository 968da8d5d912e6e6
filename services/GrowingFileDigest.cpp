#include "services/GrowingFileDigest.h"

namespace dock
{
GrowingFileDigest::GrowingFileDigest (juce::File fileToHash)
    : file (std::move (fileToHash)), buffer ((size_t) blockSize)
{
}

juce::int64 GrowingFileDigest::catchUp (juce::int64 maxBytes)
{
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

    juce::int64 done = 0;
    while (done < maxBytes)
    {
        // A read stops at what the writer has put down so far.
        const auto got = stream->read (buffer.getData(), (int) juce::jmin ((juce::int64) blockSize, maxBytes - done));
        if (got < 0 || stream->getStatus().failed() || (got > 0 && ! sha.update (buffer.getData(), (size_t) got)))
        {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        signature.update (buffer.getData(), (size_t) got);
        done += got;
    }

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
