// One file download on a thread of its own, through the platform's HTTP transfer: what the
// installer worker starts for each attempt and waits for.
#pragma once

#include "platform/HttpTransfer.h"
#include "services/JuceCore.h"

#include <atomic>
#include <memory>

namespace dock
{
/** Downloads one address into a file on its own thread ("vanto-download"), reporting progress to
    a listener. Every wait of the transfer is bounded by its options, and cancel (or the
    destructor) ends it at once: no thread ever has to be stopped by force. */
class DownloadTask : private juce::Thread
{
public:
    /** Called on the task's own thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The transfer has ended, whatever the outcome; success: a whole body with a status
            below 400. */
        virtual void finished (DownloadTask* task, bool success) = 0;

        /** Bytes written so far, and the server's announced length (-1 for none). */
        virtual void progress (DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength) = 0;
    };

    /** Starts the download into target (created or emptied); nothing when the file cannot be
        opened for writing. */
    static std::unique_ptr<DownloadTask> start (const juce::String& address, const juce::File& target,
                                                const platform::HttpTransferOptions& options, Listener& listener);

    /** Ends a running transfer and waits for the thread, which then ends at once. */
    ~DownloadTask() override;

    /** Makes a running transfer end at once, as stopped. Any thread. */
    void cancel();

    bool isFinished() const noexcept { return ended.load(); }

    /** After finished: how the transfer ended, the final status (0 for none), the announced
        length (-1 for none) and the bytes written. */
    platform::HttpResult getResult() const;

private:
    DownloadTask (const juce::String& address, std::unique_ptr<juce::FileOutputStream> output,
                  const platform::HttpTransferOptions& options, Listener& listener);

    void run() override;

    class Receiver;

    const std::string address;
    const platform::HttpTransferOptions options;
    Listener& listener;
    std::unique_ptr<juce::FileOutputStream> output;
    platform::HttpTransfer transfer;
    platform::HttpResult result;
    std::atomic<bool> ended { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadTask)
};
} // namespace dock
