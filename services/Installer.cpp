#include "services/Installer.h"

#include "services/AppInfo.h"
#include "services/DiskWriteBehind.h"
#include "services/DownloadVerification.h"
#include "services/FileReplace.h"
#include "services/GrowingFileDigest.h"

namespace dock
{
namespace texts = installerTexts;
namespace names = installerNames;

namespace
{
    /** Whether a file can be opened for writing there (made when missing, its bytes kept). */
    bool canWriteTo (const juce::File& file)
    {
        return juce::FileOutputStream (file).openedOk();
    }

    /** The damaged-download texts say that another attempt follows, while one does. */
    juce::String whileAttemptsRemain (const juce::String& failure)
    {
        const bool damaged = failure == installerTexts::wrongSize || failure == installerTexts::checksumMismatch;
        return damaged ? failure + installerTexts::tryingAgain : failure;
    }
} // namespace

/** One job's request with the files it works on. */
struct Installer::Job
{
    Request request;
    juce::String name;
    juce::File target; // the tested download in the staging folder
    juce::File part;   // what a transfer writes
};

//==============================================================================
Installer::Sink::Sink (Installer& owner, DiskWriteBehind& toDisk) : installer (owner), writeBehind (toDisk) {}

Installer::Sink::~Sink() = default;

void Installer::Sink::finished (DownloadTask*, bool)
{
    taskFinished = true;
    installer.notify();
}

void Installer::Sink::progress (DownloadTask*, juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    writeBehind.written (bytesDownloaded);
    const juce::ScopedLock sl (installer.lock);
    installer.state.received = bytesDownloaded;
    installer.state.total = totalLength;
}

//==============================================================================
Installer::Installer() : Installer (compiledInDownloadHost()) {}

Installer::Installer (DownloadHost trustedHost) : Installer (std::move (trustedHost), Options()) {}

Installer::Installer (DownloadHost trustedHost, Options optionsToUse)
    : juce::Thread ("vanto-installer"),
      host (std::move (trustedHost)),
      options (optionsToUse)
{
}

Installer::~Installer()
{
    stopThread (stopTimeoutMs);
}

void Installer::setRevealer (FileRevealer revealerToUse)
{
    revealer = std::move (revealerToUse);
}

bool Installer::start (const Request& newRequest, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto name = sanitiseFileName (newRequest.fileNameSource);

    if (isThreadRunning())
        error = texts::busy;
    else if (! isTrustedDownloadUrl (newRequest.url, host.name))
        error = texts::untrustedAddress;
    else if (name.isEmpty())
        error = texts::noFileName;
    else if (newRequest.kind != Kind::runInstaller && newRequest.folder == juce::File())
        error = texts::noFolder;
    else if (newRequest.kind == Kind::runInstaller)
        error = texts::runRefused;
    else
    {
        {
            const juce::ScopedLock sl (lock);
            request = newRequest;
            state = State();
            state.stage = Stage::downloading;
            state.product = newRequest.product;
            state.version = newRequest.version;
            state.file = name;
            state.total = newRequest.expectedSize;
            state.attempt = 1;
            state.message = texts::starting;
        }

        startThread (juce::Thread::Priority::background);
        return true;
    }

    return false;
}

void Installer::cancel()
{
    if (isThreadRunning())
        signalThreadShouldExit();
    notify();
}

Installer::State Installer::getState() const
{
    const juce::ScopedLock sl (lock);
    return state;
}

//==============================================================================
void Installer::run()
{
    const auto job = currentJob();
    std::unique_ptr<GrowingFileDigest> arrived; // taken from the stored download's bytes; none for a reused file
    juce::String failure;

    const bool reused = reuseStagedFile (job);
    if (! reused && downloadWithRetries (job, arrived, failure) == AttemptOutcome::notStored)
        return; // the job has already finished

    if (threadShouldExit())
    {
        job.part.deleteFile();
        finish (Stage::cancelled, texts::cancelledText, {});
        return;
    }

    if (! reused && arrived == nullptr)
    {
        finish (Stage::failed, failure, failure);
        return;
    }

    verifyAndDeliver (job, arrived.get());
}

Installer::Job Installer::currentJob() const
{
    Job job;
    {
        const juce::ScopedLock sl (lock);
        job.request = request;
        job.name = state.file; // the name start made from the request
    }
    const auto staging = getDownloadsCacheDirectory();
    job.target = staging.getChildFile (job.name);
    job.part = staging.getChildFile (job.name + names::partSuffix);
    return job;
}

bool Installer::reuseStagedFile (const Job& job)
{
    if (! (job.target.existsAsFile() && job.request.sha256.isNotEmpty()
           && fileSha256Hex (job.target).equalsIgnoreCase (job.request.sha256)))
        return false;

    const auto size = job.target.getSize();
    setBytes (size, size);
    progress (Stage::verifying, texts::alreadyDownloaded, 0);
    return true;
}

Installer::AttemptOutcome Installer::downloadWithRetries (const Job& job, std::unique_ptr<GrowingFileDigest>& arrived, juce::String& failure)
{
    for (int attempt = 1; attempt <= maxAttempts && ! threadShouldExit(); ++attempt)
    {
        auto digest = std::make_unique<GrowingFileDigest> (job.part);
        const auto outcome = runAttempt (job, attempt, *digest, failure);

        if (outcome == AttemptOutcome::stored)
            arrived = std::move (digest);
        if (outcome != AttemptOutcome::failed)
            return outcome;

        digest.reset(); // its reader holds the part file open, which Windows won't delete
        job.part.deleteFile();
        if (attempt < maxAttempts)
        {
            progress (Stage::downloading, whileAttemptsRemain (failure), attempt);
            waitBeforeRetry (attempt == 1 ? firstRetryDelayMs : secondRetryDelayMs);
        }
    }

    return AttemptOutcome::failed;
}

Installer::AttemptOutcome Installer::runAttempt (const Job& job, int attempt, GrowingFileDigest& digest, juce::String& failure)
{
    progress (Stage::downloading, texts::downloadingPrefix + job.name, attempt);
    setBytes (0, job.request.expectedSize);
    job.part.deleteFile();

    // A staging folder that takes no file is this computer's problem: no need to ask the server.
    if (! canWriteTo (job.part))
    {
        failure = texts::cannotWrite;
        return AttemptOutcome::failed;
    }

    // Bounded from its first moment: a connection time-out, the stall limit before the first
    // byte as after it, and only the download host at every hop of a redirect.
    platform::HttpTransferOptions transfer;
    transfer.connectTimeoutMs = host.timeouts.installerConnectMs;
    transfer.stallLimitMs = options.stallLimitMs;
    transfer.maxRedirects = requests::maxRedirects;
    transfer.onlyHost = host.name.toStdString();

    // The part file goes to the disk while it arrives, so that its delivery's flush waits for little.
    DiskWriteBehind writeBehind (job.part);
    Sink sink (*this, writeBehind);
    auto task = DownloadTask::start (job.request.url, job.part, transfer, sink);
    if (task == nullptr)
    {
        failure = texts::couldNotStart;
        return AttemptOutcome::failed;
    }

    if (! waitForTransfer (sink, digest))
        return AttemptOutcome::stopped; // destroying the task ends its transfer at once

    const auto result = task->getResult();
    task.reset();

    if (threadShouldExit())
        return AttemptOutcome::stopped;

    if (result.status >= 400)
    {
        failure = texts::statusPrefix + juce::String (result.status) + texts::statusSuffix;
        return AttemptOutcome::failed;
    }

    if (result.outcome != platform::HttpOutcome::complete)
    {
        failure = transferFailure (job, result);
        return AttemptOutcome::failed;
    }

    return checkAndStore (job, digest, failure);
}

bool Installer::waitForTransfer (const Sink& sink, GrowingFileDigest& digest)
{
    // While the transfer runs, the worker hashes what has arrived (the file's SHA-256 and what the
    // signature check needs), so that the tests after it have only the tail left to read; with
    // nothing new to hash it sleeps on its event. The transfer keeps its own time limits.
    while (! sink.hasFinished())
    {
        if (threadShouldExit())
            return false;

        if (digest.catchUp (hashSliceBytes) == 0)
            wait (waitSliceMs);
    }

    return true;
}

juce::String Installer::transferFailure (const Job& job, const platform::HttpResult& result) const
{
    using platform::HttpOutcome;

    switch (result.outcome)
    {
        case HttpOutcome::notConnected:
            return texts::couldNotStart;

        case HttpOutcome::redirectRefused:
        case HttpOutcome::tooManyRedirects:
            // The host sent the file's address elsewhere: it did not deliver the file itself.
            return texts::statusPrefix + juce::String (result.status) + texts::statusSuffix;

        case HttpOutcome::stalled:
            return result.received > 0 ? stalledAfterDataText (options.stallLimitMs) : juce::String (texts::stalled);

        case HttpOutcome::broken:
        case HttpOutcome::receiverFailed:
        case HttpOutcome::deadlinePassed:
        case HttpOutcome::stopped:
        case HttpOutcome::complete:
            break;
    }

    // The transfer broke off after a good start: a full or read-only staging folder is told by
    // looking at it; otherwise the connection gave up.
    const auto local = localWriteProblem (job, result.announced);
    if (local.isNotEmpty())
        return local;
    return result.outcome == HttpOutcome::receiverFailed ? juce::String (texts::cannotWrite)
                                                         : juce::String (texts::connectionLost);
}

Installer::AttemptOutcome Installer::checkAndStore (const Job& job, GrowingFileDigest& digest, juce::String& failure)
{
    progress (Stage::verifying, texts::checkingDownload, 0);

    if (job.request.expectedSize > 0 && job.part.getSize() != job.request.expectedSize)
    {
        // A short file may be one whose last bytes never reached a full disk.
        failure = job.part.getSize() < job.request.expectedSize ? localWriteProblem (job, -1) : juce::String();
        if (failure.isEmpty())
            failure = texts::wrongSize;
        return AttemptOutcome::failed;
    }

    // The digest taken during the transfer, or, should that have failed, the file's own. It is
    // finished even when the request names none, for the signature check's part of the pass.
    auto actual = digest.finish();
    if (job.request.sha256.isNotEmpty())
    {
        if (actual.isEmpty())
            actual = fileSha256Hex (job.part);

        if (! actual.equalsIgnoreCase (job.request.sha256))
        {
            failure = texts::checksumMismatch;
            return AttemptOutcome::failed;
        }
    }

    if (! moveFileReplacing (job.part, job.target))
    {
        finish (Stage::failed, texts::couldNotStore, texts::couldNotStore);
        return AttemptOutcome::notStored;
    }

    return AttemptOutcome::stored;
}

juce::String Installer::localWriteProblem (const Job& job, juce::int64 announced) const
{
    const auto stored = job.part.getSize();
    const auto needed = juce::jmax (announced, job.request.expectedSize) - stored;

    if (job.part.getBytesFreeOnVolume() < juce::jmax ((juce::int64) 1, needed))
        return texts::noDiskSpace;
    if (! canWriteTo (job.part))
        return texts::cannotWrite;
    return {};
}

void Installer::waitBeforeRetry (int delayMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) delayMs;

    while (! threadShouldExit())
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return;
        wait ((int) juce::jmin ((juce::uint32) waitSliceMs, deadline - now));
    }
}

void Installer::verifyAndDeliver (const Job& job, const GrowingFileDigest* arrived)
{
    progress (Stage::checking, texts::checkingSignature, 0);
    const auto signature = verifyPublisherSignature (job.target, companyName, arrived != nullptr ? arrived->signatureDigest() : nullptr);
    if (! signature.ok)
    {
        job.target.deleteFile();
        finish (Stage::failed, signature.message, signature.message);
        return;
    }

    if (threadShouldExit())
    {
        finish (Stage::cancelled, texts::cancelledText, {});
        return;
    }

    deliver (job);
}

void Installer::deliver (const Job& job)
{
    const auto copy = copyIntoFolder (job.target, job.request.folder);
    if (copy == juce::File())
    {
        finish (Stage::failed, texts::couldNotSave, texts::couldNotSave);
        return;
    }

    {
        const juce::ScopedLock sl (lock);
        state.delivered = copy.getFullPathName();
    }

    finish (Stage::done, job.request.kind == Kind::managerUpdate ? texts::updateReady : texts::savedToDownloads, {});

    if (job.request.reveal && revealer)
    {
        // The call owns copies of what it needs: the worker may be gone when it runs.
        juce::MessageManager::callAsync ([alive = std::weak_ptr<bool> (lifetime), show = revealer, path = copy.getFullPathName()]
                                         {
                                             if (! alive.expired())
                                                 show (juce::File (path));
                                         });
    }
}

//==============================================================================
juce::String stalledAfterDataText (int stallLimitMs)
{
    const auto seconds = stallLimitMs % 1000 == 0 ? juce::String (stallLimitMs / 1000) : juce::String (stallLimitMs / 1000.0, 1);
    return texts::stalledAfterDataPrefix + seconds + (seconds == "1" ? texts::stalledAfterDataSecond : texts::stalledAfterDataSeconds);
}

//==============================================================================
void Installer::progress (Stage stage, const juce::String& message, int attempt)
{
    juce::String line;
    {
        const juce::ScopedLock sl (lock);
        state.stage = stage;
        state.message = message;
        if (attempt > 0)
            state.attempt = attempt;
        line = logLineLocked();
    }
    logInstall (line);
}

void Installer::finish (Stage stage, const juce::String& message, const juce::String& error)
{
    juce::String line;
    {
        const juce::ScopedLock sl (lock);
        state.stage = stage;
        state.message = message;
        state.error = error;
        line = logLineLocked();
        if (state.exitCode >= 0)
            line << " (exit " << state.exitCode << ")";
    }
    logInstall (line);
}

void Installer::setBytes (juce::int64 received, juce::int64 total)
{
    const juce::ScopedLock sl (lock);
    state.received = received;
    state.total = total;
}

juce::String Installer::logLineLocked() const
{
    return state.product + " " + state.version + " " + stageName (state.stage) + ": " + state.message;
}
} // namespace dock
