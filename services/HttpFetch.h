// Text over HTTP(S) for the catalogue client: a GET request's body decoded as text, and the
// download of a small text asset (mascots, banners) into a file.
#pragma once

#include "platform/HttpTransfer.h"
#include "services/JuceCore.h"

#include <atomic>

namespace dock
{
/** The limits of one text request, and what stops it early. */
struct TextRequest
{
    int connectionTimeoutMs = 0; // also the longest the host may send nothing
    int deadlineMs = 0;          // the whole request, redirects included
    int maxBytes = 0;            // a longer body is cut here
    const std::atomic<bool>* stop = nullptr; // when set and true, the request ends at once
};

/** The body of a GET request as text (UTF-16 with a byte-order mark decoded, a UTF-8 byte-order
    mark skipped), at most maxBytes of it; empty when no connection could be opened, for an
    address that is not http(s), for a redirect to anything but https, and for a body that did not
    arrive whole within the request's limits. The HTTP status is not looked at. The transfer's
    live connections serve the next request to the same host. */
juce::String httpGetText (platform::HttpTransfer& transfer, const juce::String& address, const TextRequest& request);

/** Fetches an asset and stores it as UTF-8 in the target when it holds more than 200 characters
    and fewer than maxBytes bytes; otherwise the target is left as it was. Empty addresses and
    addresses not beginning with "https://" fetch nothing. */
void downloadAsset (platform::HttpTransfer& transfer, const juce::String& address, const juce::File& target,
                    const TextRequest& request);

/** Bytes of a response body as text, by the rules of httpGetText. */
juce::String textFromBody (const void* data, size_t size);
} // namespace dock
