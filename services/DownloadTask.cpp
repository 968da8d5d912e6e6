#include "services/DownloadTask.h"

namespace dock
{
/** Writes the body straight to the file and reports each piece. */
class DownloadTask::Receiver : public platform::HttpReceiver
{
public:
    explicit Receiver (DownloadTask& owner) : task (owner) {}

    void responseStarted (int, std::int64_t announcedLength) override { announced = announcedLength; }

    bool bodyData (const void* data, std::size_t size) override
    {
        if (! task.output->write (data, size))
            return false;
        written += (juce::int64) size;
        task.listener.progress (&task, written, announced);
        return true;
    }

    bool shouldStop() override { return task.threadShouldExit(); }

private:
    DownloadTask& task;
    juce::int64 announced = -1;
    juce::int64 written = 0;
};

//==============================================================================
std::unique_ptr<DownloadTask> DownloadTask::start (const juce::String& address, const juce::File& target,
                                                   const platform::HttpTransferOptions& options, Listener& listener)
{
    // The smallest buffer JUCE allows: every piece of the body goes to the file as it arrives, so
    // that a reader of the growing file sees it at once.
    auto output = std::make_unique<juce::FileOutputStream> (target, 16);
    if (! output->openedOk() || ! output->setPosition (0) || ! output->truncate().wasOk())
        return nullptr;

    std::unique_ptr<DownloadTask> task (new DownloadTask (address, std::move (output), options, listener));
    task->startThread();
    return task;
}

DownloadTask::DownloadTask (const juce::String& addressToFetch, std::unique_ptr<juce::FileOutputStream> stream,
                            const platform::HttpTransferOptions& transferOptions, Listener& taskListener)
    : juce::Thread ("vanto-download"),
      address (addressToFetch.toStdString()),
      options (transferOptions),
      listener (taskListener),
      output (std::move (stream))
{
}

DownloadTask::~DownloadTask()
{
    cancel();
    // The transfer ends as soon as it is told to (its waits are woken), so this wait is short.
    waitForThreadToExit (-1);
}

void DownloadTask::cancel()
{
    signalThreadShouldExit();
    transfer.stop();
}

platform::HttpResult DownloadTask::getResult() const
{
    jassert (isFinished());
    return result;
}

void DownloadTask::run()
{
    Receiver receiver (*this);
    auto outcome = transfer.get (address, options, receiver);
    output.reset(); // closed before anyone is told that the file is complete

    result = outcome;
    ended = true;
    const bool success = outcome.outcome == platform::HttpOutcome::complete && outcome.status < 400;
    listener.finished (this, success);
}
} // namespace dock
