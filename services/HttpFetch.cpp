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

    /** Keeps the body in memory up to the byte limit, where it cuts the transfer short. */
    class BodyInMemory : public platform::HttpReceiver
    {
    public:
        explicit BodyInMemory (const TextRequest& r) : request (r) {}

        void responseStarted (int, std::int64_t) override { body.reset(); }

        bool bodyData (const void* data, std::size_t size) override
        {
            const auto room = (size_t) request.maxBytes - body.getDataSize();
            body.write (data, juce::jmin (size, room));
            reachedLimit = size >= room;
            return ! reachedLimit;
        }

        bool shouldStop() override { return request.stop != nullptr && request.stop->load(); }

        const TextRequest& request;
        juce::MemoryOutputStream body;
        bool reachedLimit = false;
    };
} // namespace

//==============================================================================
juce::String textFromBody (const void* data, size_t size)
{
    return textFromData (data, size);
}

juce::String httpGetText (platform::HttpTransfer& transfer, const juce::String& address, const TextRequest& request)
{
    // Only web addresses: nothing is read from the local disk or another scheme.
    if (! isWebAddress (address) || request.maxBytes <= 0)
        return {};

    platform::HttpTransferOptions options;
    options.connectTimeoutMs = request.connectionTimeoutMs;
    options.stallLimitMs = request.connectionTimeoutMs;
    options.deadlineMs = request.deadlineMs;
    options.maxRedirects = requests::maxRedirects;

    BodyInMemory receiver (request);
    const auto result = transfer.get (address.toStdString(), options, receiver);

    // A whole body, or one cut at the byte limit; a body that ended early or late is no body.
    const bool whole = result.outcome == platform::HttpOutcome::complete;
    const bool cut = result.outcome == platform::HttpOutcome::receiverFailed && receiver.reachedLimit;
    if (! whole && ! cut)
        return {};

    return textFromBody (receiver.body.getData(), receiver.body.getDataSize());
}

void downloadAsset (platform::HttpTransfer& transfer, const juce::String& address, const juce::File& target,
                    const TextRequest& request)
{
    if (address.isEmpty())
        return;

    // Mascot modules run inside the page: only what came over an authenticated connection.
    if (! address.startsWithIgnoreCase ("https://"))
        return;

    const auto text = httpGetText (transfer, address, request);

    if (text.length() < requests::assetMinCharacters || (int) text.getNumBytesAsUTF8() >= request.maxBytes)
        return;

    replaceFileWithText (target, text);
}
} // namespace dock
