// The installer worker: fetches one installer file at a time from the maker's download host,
// tests it and hands it to the user. It never runs an installer.
#pragma once

#include "services/DownloadHost.h"
#include "services/DownloadTask.h"
#include "services/FileRevealer.h"
#include "services/InstallerFolders.h"
#include "services/InstallerRules.h"
#include "services/JuceCore.h"

#include "PageContract.h"

#include <atomic>
#include <memory>

namespace dock
{
class DiskWriteBehind;
class GrowingFileDigest;

/** The background worker that downloads an installer into the staging folder (three attempts at
    most), checks its size, SHA-256 digest and publisher signature, and copies it into a destination
    folder. Every step is published in a state record that callers poll with getState, and written
    to the program log. start, cancel and getState are called on the message thread. */
class Installer : public juce::Thread
{
public:
    /** What a job does with the file it fetched. */
    enum class Kind
    {
        runInstaller = 0,     // refused on this platform: the user runs installers by hand
        downloadToFolder = 1, // every product job
        managerUpdate = 2     // the manager's own update, kept in the update folder
    };

    /** The stages of a job; stageName gives the names that the page and the log see. */
    enum class Stage
    {
        idle = 0,
        downloading = 1,
        verifying = 2,
        checking = 3,
        installing = 4, // never entered: no installer is run
        done = 5,
        failed = 6,
        cancelled = 7
    };

    /** A job as the caller describes it; start keeps a copy. */
    struct Request
    {
        juce::String product;        // product id; "vanto-manager" for the manager's own update
        juce::String version;        // shown and logged only
        juce::String url;            // must pass isTrustedDownloadUrl
        juce::String sha256;         // hexadecimal, any case; empty: no digest test, no reuse
        juce::String fileNameSource; // the catalogue's file name of the artifact
        juce::int64 expectedSize = 0; // 0 or less: no size test
        Kind kind = Kind::downloadToFolder;
        juce::File folder;           // destination folder
        bool reveal = false;         // show the delivered file selected in the file manager
    };

    /** What the worker is doing, or how its last job ended. */
    struct State
    {
        Stage stage = Stage::idle;
        juce::String product;
        juce::String version;
        juce::String file;         // the sanitised file name
        juce::int64 received = 0;
        juce::int64 total = 0;     // the request's size until the server announces one; -1 for none
        int attempt = 0;           // 1 to 3; 0 before the first job
        juce::String message;      // the latest progress text, then the final text
        juce::String error;        // the final error text; empty except after a failure
        juce::String delivered;    // full path of the delivered copy, set only on success
        int exitCode = -1;         // no installer is run here, so it stays -1
    };

    /** The download listener of one attempt; called on the download task's own thread. */
    class Sink : public DownloadTask::Listener
    {
    public:
        Sink (Installer& owner, DiskWriteBehind& writeBehind);
        ~Sink() override;

        /** Wakes the installer thread; the worker reads the task's own result. */
        void finished (DownloadTask* task, bool success) override;

        /** Stores the byte counts and tells the write-behind; totalLength is the server's announced
            length, -1 for none. */
        void progress (DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength) override;

        /** True once the task has called finished. */
        bool hasFinished() const noexcept { return taskFinished.load(); }

    private:
        Installer& installer;
        DiskWriteBehind& writeBehind;
        std::atomic<bool> taskFinished { false };
    };

    /** A transfer that takes in nothing for this long, from its first moment on, has stalled,
        and its attempt fails. */
    static constexpr int defaultStallLimitMs = 30000;

    /** How the worker behaves where tests need other values than the shipped ones. */
    struct Options
    {
        int stallLimitMs = defaultStallLimitMs;
    };

    /** A worker for the compiled-in download host. The thread is not started. */
    Installer();

    /** A worker that accepts addresses on the given host (tests use a local one). */
    explicit Installer (DownloadHost trustedHost);
    Installer (DownloadHost trustedHost, Options optionsToUse);

    /** Stops a running job (15,000 ms limit); the job logs its "cancelled" line. */
    ~Installer() override;

    /** Checks the request and starts a job for it. On refusal answers false with the reason in
        error (left untouched on success) and leaves the state as it was. */
    bool start (const Request& request, juce::String& error);

    /** Asks a running job to stop and wakes the worker; harmless when no job runs. */
    void cancel();

    /** A copy of the whole state record. */
    State getState() const;

    /** The worker body. */
    void run() override;

    /** Replaces how delivered files are shown (revealInFileManager by default). */
    void setRevealer (FileRevealer revealerToUse);

    static constexpr int maxAttempts = 3;
    static constexpr int firstRetryDelayMs = 2000;
    static constexpr int secondRetryDelayMs = 5000;
    static constexpr int waitSliceMs = 100;
    static constexpr int stopTimeoutMs = 15000;
    static constexpr juce::int64 hashSliceBytes = 4 << 20; // hashed between two looks at the exit request

private:
    enum class AttemptOutcome
    {
        stored,    // the file passed its tests and is the target file now
        failed,    // failure text set; another attempt may follow
        stopped,   // the thread was asked to exit
        notStored  // the move onto the target failed; the job has already finished
    };

    struct Job;

    juce::CriticalSection lock;
    State state;
    Request request;
    DownloadHost host;
    Options options;
    FileRevealer revealer = revealInFileManager;
    // Ends with this worker: a reveal still queued then is dropped, as whoever set the revealer may
    // have gone with it.
    std::shared_ptr<bool> lifetime = std::make_shared<bool> (true);

    Job currentJob() const;
    bool reuseStagedFile (const Job& job);
    AttemptOutcome downloadWithRetries (const Job& job, std::unique_ptr<GrowingFileDigest>& arrived, juce::String& failure);
    AttemptOutcome runAttempt (const Job& job, int attempt, GrowingFileDigest& digest, juce::String& failure);
    bool waitForTransfer (const Sink& sink, GrowingFileDigest& digest);
    juce::String transferFailure (const Job& job, const platform::HttpResult& result) const;
    AttemptOutcome checkAndStore (const Job& job, GrowingFileDigest& digest, juce::String& failure);
    juce::String localWriteProblem (const Job& job, juce::int64 announced) const;
    void waitBeforeRetry (int delayMs);
    void verifyAndDeliver (const Job& job, const GrowingFileDigest* arrived);
    void deliver (const Job& job);

    void progress (Stage stage, const juce::String& message, int attempt);
    void finish (Stage stage, const juce::String& message, const juce::String& error);
    void setBytes (juce::int64 received, juce::int64 total);
    juce::String logLineLocked() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Installer)
};

/** The installer's texts for the user, shown as they are. */
namespace installerTexts
{
    inline const char* const busy = "Another installation is already running";
    inline const char* const untrustedAddress = "This download address is not from VANTO";
    inline const char* const noFileName = "The registry entry has no usable file name";
    inline const char* const noFolder = "No folder to save the download to";
    inline const char* const runRefused = "On Windows the installer is run by hand from the Downloads folder";
    inline const char* const starting = "Starting";
    inline const char* const alreadyDownloaded = "Already downloaded";
    inline const char* const downloadingPrefix = "Downloading ";
    inline const char* const couldNotStart = "The download could not be started";
    inline const char* const cannotWrite = "Could not write the download to disk";
    inline const char* const noDiskSpace = "Not enough free disk space for the download";
    inline const char* const connectionLost = "The connection was lost during the download";
    inline const char* const stalled = "The download stalled: nothing arrived from the server";
    inline const char* const stalledAfterDataPrefix = "The download stalled: nothing more arrived from the server for ";
    inline const char* const stalledAfterDataSeconds = " seconds";
    inline const char* const stalledAfterDataSecond = " second";
    inline const char* const statusPrefix = "The server did not deliver the file (status ";
    inline const char* const statusSuffix = ")";
    inline const char* const checkingDownload = pageContract::verifyingText;
    inline const char* const wrongSize = "Download damaged (wrong size)";
    inline const char* const checksumMismatch = "Download damaged (checksum mismatch)";
    inline const char* const tryingAgain = " - trying again"; // after a damaged download while attempts remain
    inline const char* const couldNotStore = "Could not store the download";
    inline const char* const checkingSignature = pageContract::checkingText;
    inline const char* const cancelledText = pageContract::cancelledText;
    inline const char* const couldNotSave = "Could not save to Downloads";
    inline const char* const savedToDownloads = "Saved to Downloads. Double-click the installer in the Explorer window, then come back here.";
    inline const char* const updateReady = "Update ready";
} // namespace installerTexts

/** The installer's fixed names, never shown as sentences. */
namespace installerNames
{
    inline const char* const managerProduct = pageContract::managerProduct; // the product id of the manager's own update
    inline const char* const logPrefix = "[install] ";
    inline const char* const partSuffix = ".part";              // the file a transfer writes
} // namespace installerNames

/** The stage's name: "idle", "downloading", "verifying", "checking", "installing", "done",
    "failed", "cancelled"; any other value gives "idle". */
juce::String stageName (Installer::Stage stage);

/** The text of an attempt that received part of the file and then nothing more for the stall
    limit: "The download stalled: nothing more arrived from the server for 30 seconds". */
juce::String stalledAfterDataText (int stallLimitMs);

/** Writes "[install] " + text to the current logger; nothing while no logger is set. */
void logInstall (const juce::String& text);
} // namespace dock
