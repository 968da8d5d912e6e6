#include "services/HttpFetch.h"

#include "services/DownloadHost.h"
#include "services/FileReplace.h"
#include "services/TextFromBytes.h"

namespace dock
{
namespace
{
    bool isWebAddress (const juce::String& address)
    {
        return address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://");
    }
} // namespace

//==============================================================================
juce::String textFromBody (const void* data, size_t size)
{
    return textFromData (data, size);
}

juce::String httpGetText (const juce::String& address, int connectionTimeoutMs, int maxBytes)
{
    // juce::URL would read a file: address from the local disk.
    if (! isWebAddress (address))
        return {};

    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (connectionTimeoutMs)
                             .withNumRedirectsToFollow (requests::maxRedirects);

    auto stream = juce::URL (address).createInputStream (options);
    if (stream == nullptr)
        return {};

    juce::MemoryOutputStream body;
    body.writeFromInputStream (*stream, maxBytes);

    // A connection lost before the announced end leaves a body that only looks complete.
    const auto announced = stream->getTotalLength();
    if (announced >= 0 && (juce::int64) body.getDataSize() < juce::jmin (announced, (juce::int64) maxBytes))
        return {};

    return textFromBody (body.getData(), body.getDataSize());
}

void downloadAsset (const juce::String& address, const juce::File& target, int maxBytes, int connectionTimeoutMs)
{
    if (address.isEmpty())
        return;

    // Mascot modules run inside the page: only what came over an authenticated connection.
    if (! address.startsWithIgnoreCase ("https://"))
        return;

    const auto text = httpGetText (address, connectionTimeoutMs, maxBytes);

    if (text.length() < requests::assetMinCharacters || (int) text.getNumBytesAsUTF8() >= maxBytes)
        return;

    replaceFileWithText (target, text);
}
} // namespace dock
