#include "services/Installer.h"

#include "services/AppInfo.h"
#include "services/DownloadVerification.h"
#include "services/FileReplace.h"
#include "services/GrowingFileDigest.h"

namespace dock
{
namespace texts = installerTexts;

/** One job's request with the files it works on. */
struct Installer::Job
{
    Request request;
    juce::String name;
    juce::File target; // the tested download in the staging folder
    juce::File part;   // what a transfer writes
};

//==============================================================================
Installer::Sink::Sink (Installer& owner) : installer (owner) {}

Installer::Sink::~Sink() = default;

void Installer::Sink::finished (juce::URL::DownloadTask*, bool)
{
    taskFinished = true;
    installer.notify();
}

void Installer::Sink::progress (juce::URL::DownloadTask*, juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    const juce::ScopedLock sl (installer.lock);
    installer.state.received = bytesDownloaded;
    installer.state.total = totalLength;
}

//==============================================================================
Installer::Installer() : Installer (compiledInDownloadHost()) {}

Installer::Installer (DownloadHost trustedHost)
    : juce::Thread ("vanto-installer"),
      host (std::move (trustedHost)),
      revealer ([] (const juce::File& file) { file.revealToUser(); })
{
}

Installer::~Installer()
{
    stopThread (stopTimeoutMs);
}

void Installer::setRevealer (Revealer revealerToUse)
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
    else if (newRequest.kind != runInstaller && newRequest.folder == juce::File())
        error = texts::noFolder;
    else if (newRequest.kind == runInstaller)
        error = texts::runRefused;
    else
    {
        {
            const juce::ScopedLock sl (lock);
            request = newRequest;
            state = State();
            state.stage = downloading;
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
    Job job;
    {
        const juce::ScopedLock sl (lock);
        job.request = request;
    }
    job.name = sanitiseFileName (job.request.fileNameSource);
    const auto staging = getDownloadsCacheDirectory();
    job.target = staging.getChildFile (job.name);
    job.part = staging.getChildFile (job.name + texts::partSuffix);

    bool downloaded = false;

    if (job.target.existsAsFile() && job.request.sha256.isNotEmpty()
        && fileSha256Hex (job.target).equalsIgnoreCase (job.request.sha256))
    {
        const auto size = job.target.getSize();
        setBytes (size, size);
        progress (verifying, texts::alreadyDownloaded, 0);
        downloaded = true;
    }

    juce::String failure;
    std::unique_ptr<GrowingFileDigest> arrived; // taken from the stored download's bytes; none for a reused file

    for (int attempt = 1; attempt <= maxAttempts && ! downloaded && ! threadShouldExit(); ++attempt)
    {
        auto digest = std::make_unique<GrowingFileDigest> (job.part);
        const auto outcome = runAttempt (job, attempt, *digest, failure);

        if (outcome == AttemptOutcome::notStored)
            return;
        if (outcome == AttemptOutcome::stopped)
            break;
        if (outcome == AttemptOutcome::stored)
        {
            arrived = std::move (digest);
            downloaded = true;
            break;
        }

        job.part.deleteFile();
        if (attempt < maxAttempts)
        {
            progress (downloading, failure, attempt);
            waitBeforeRetry (attempt == 1 ? firstRetryDelayMs : secondRetryDelayMs);
        }
    }

    if (threadShouldExit())
    {
        if (job.part.exists())
            job.part.deleteFile();
        finish (cancelled, texts::cancelledText, {});
        return;
    }

    if (! downloaded)
    {
        finish (failed, failure, failure);
        return;
    }

    progress (checking, texts::checkingSignature, 0);
    const auto signature = verifyPublisherSignature (job.target, companyName, arrived != nullptr ? arrived->signatureDigest() : nullptr);
    if (! signature.ok)
    {
        job.target.deleteFile();
        finish (failed, signature.message, signature.message);
        return;
    }

    if (threadShouldExit())
    {
        finish (cancelled, texts::cancelledText, {});
        return;
    }

    deliver (job);
}

Installer::AttemptOutcome Installer::runAttempt (const Job& job, int attempt, GrowingFileDigest& digest, juce::String& failure)
{
    progress (downloading, texts::downloadingPrefix + job.name, attempt);
    setBytes (0, job.request.expectedSize);
    job.part.deleteFile();

    Sink sink (*this);
    auto task = juce::URL (job.request.url)
                    .downloadToFile (job.part, juce::URL::DownloadTaskOptions().withListener (&sink));

    if (task == nullptr)
    {
        failure = texts::couldNotStart;
        return AttemptOutcome::failed;
    }

    // While the transfer runs, the worker hashes what has arrived (the file's SHA-256 and what the
    // signature check needs), so that the tests after it have only the tail left to read; with
    // nothing new to hash it sleeps on its event.
    while (! sink.hasFinished() && ! threadShouldExit())
        if (digest.catchUp (hashSliceBytes) == 0)
            wait (waitSliceMs);

    if (! sink.hasFinished())
    {
        task.reset(); // stops the task's thread, which breaks off the transfer
        return AttemptOutcome::stopped;
    }

    // The task's flags are settled once it has called finished (the Sink's flag orders the reads).
    const bool broken = task->hadError();
    const int status = task->statusCode();
    task.reset();

    if (threadShouldExit())
        return AttemptOutcome::stopped;

    if (broken || status >= 400)
    {
        // libcurl hands JUCE a task even when no connection could be made; no response at all
        // means the download never started.
        failure = status > 0 ? texts::statusPrefix + juce::String (status) + texts::statusSuffix
                             : juce::String (texts::couldNotStart);
        return AttemptOutcome::failed;
    }

    return checkAndStore (job, digest, failure);
}

Installer::AttemptOutcome Installer::checkAndStore (const Job& job, GrowingFileDigest& digest, juce::String& failure)
{
    progress (verifying, texts::checkingDownload, 0);

    if (job.request.expectedSize > 0 && job.part.getSize() != job.request.expectedSize)
    {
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

    job.target.deleteFile();
    if (! job.part.moveFileTo (job.target))
    {
        finish (failed, texts::couldNotStore, texts::couldNotStore);
        return AttemptOutcome::notStored;
    }

    return AttemptOutcome::stored;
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

void Installer::deliver (const Job& job)
{
    const auto& folder = job.request.folder;
    folder.createDirectory();
    const auto copy = folder.getChildFile (job.name);

    if (! (folder.isDirectory() && copyFileReplacing (job.target, copy)))
    {
        finish (failed, texts::couldNotSave, texts::couldNotSave);
        return;
    }

    {
        const juce::ScopedLock sl (lock);
        state.delivered = copy.getFullPathName();
    }

    finish (done, job.request.kind == managerUpdate ? texts::updateReady : texts::savedToDownloads, {});

    if (job.request.reveal && revealer)
    {
        // The call owns copies of what it needs: the worker may be gone when it runs.
        juce::MessageManager::callAsync ([show = revealer, path = copy.getFullPathName()] { show (juce::File (path)); });
    }
}

//==============================================================================
void Installer::progress (int stage, const juce::String& message, int attempt)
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

void Installer::finish (int stage, const juce::String& message, const juce::String& error)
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
