#include "services/HttpFetch.h"

#include "services/DownloadHost.h"

#include <vector>

namespace dock
{
namespace
{
    bool isWebAddress (const juce::String& address)
    {
        return address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://");
    }

    /** UTF-16 code units to text, surrogate pairs joined (juce::String::createStringFromData
        takes each unit as a character of its own, which breaks characters beyond U+FFFF). */
    juce::String decodeUtf16 (const juce::uint8* bytes, size_t numUnits, bool bigEndian)
    {
        auto unitAt = [&] (size_t i) -> juce::uint32 {
            const auto a = bytes[2 * i], b = bytes[2 * i + 1];
            return bigEndian ? (juce::uint32) ((a << 8) | b) : (juce::uint32) ((b << 8) | a);
        };

        std::vector<juce::juce_wchar> chars;
        chars.reserve (numUnits + 1);

        for (size_t i = 0; i < numUnits; ++i)
        {
            auto unit = unitAt (i);
            if (unit == 0)
                break;

            if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < numUnits)
            {
                const auto low = unitAt (i + 1);
                if (low >= 0xdc00 && low < 0xe000)
                {
                    chars.push_back ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
                    ++i;
                    continue;
                }
            }

            const bool loneSurrogate = unit >= 0xd800 && unit < 0xe000;
            chars.push_back ((juce::juce_wchar) (loneSurrogate ? 0xfffd : unit));
        }

        chars.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (chars.data()));
    }
} // namespace

//==============================================================================
juce::String textFromBody (const void* data, size_t size)
{
    auto* bytes = static_cast<const juce::uint8*> (data);

    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return decodeUtf16 (bytes + 2, (size - 2) / 2, bytes[0] == 0xfe);

    // UTF-8, its byte-order mark skipped (juce falls back on Windows-1252 for invalid UTF-8).
    return juce::String::createStringFromData (data, (int) size);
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

void downloadAsset (const juce::String& address, const juce::File& target, int maxBytes)
{
    if (address.isEmpty())
        return;

    // Mascot modules run inside the page: only what came over an authenticated connection.
    if (! address.startsWithIgnoreCase ("https://"))
        return;

    const auto text = httpGetText (address, requests::assetConnectTimeoutMs, maxBytes);

    if (text.length() < requests::assetMinCharacters || (int) text.getNumBytesAsUTF8() >= maxBytes)
        return;

    target.replaceWithText (text, false, false, nullptr);
}
} // namespace dock
