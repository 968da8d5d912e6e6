// Text over HTTP(S) for the catalogue client: a GET request's body decoded as text, and the
// download of a small text asset (mascots, banners) into a file.
#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** The body of a GET request as text (UTF-16 with a byte-order mark decoded, a UTF-8 byte-order
    mark skipped), at most maxBytes of it; empty when no connection could be opened, for an
    address that is not http(s), and for a body that ended before its announced length. The HTTP
    status is not looked at. */
juce::String httpGetText (const juce::String& address, int connectionTimeoutMs, int maxBytes);

/** Fetches an asset and stores it as UTF-8 in the target when it holds more than 200 characters
    and fewer than maxBytes bytes; otherwise the target is left as it was. Empty addresses and
    addresses not beginning with "https://" fetch nothing. */
void downloadAsset (const juce::String& address, const juce::File& target, int maxBytes, int connectionTimeoutMs);

/** Bytes of a response body as text, by the rules of httpGetText. */
juce::String textFromBody (const void* data, size_t size);
} // namespace dock
