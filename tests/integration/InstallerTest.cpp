// The installer worker against the real local HTTPS download host, with installers signed by the
// test run's own "VANTO GmbH" certificate.
#include "app/Answers.h"
#include "services/DataDirectory.h"
#include "services/DownloadVerification.h"
#include "services/Installer.h"
#include "tests/support/LocalDownloadHost.h"
#include "tests/support/SignedFixtures.h"
#include "tests/support/TestEnvironment.h"

#ifndef _WIN32
 #include "tests/support/ScratchVolume.h"
#endif

#include <gtest/gtest.h>

using testenv::LocalDownloadHost;
using testenv::TempFolder;
namespace texts = dock::installerTexts;

namespace
{
// The product, version and file name appear in every expected log line and in the delivered path,
// so changing one changes what every test compares against.
const juce::String product = "bromvex";
const juce::String version = "2.1.0";
const juce::String fileName = "Bromvex-2.1.0.exe";
// The path the fixture's host serves the signed installer on by default; tests switch its route to
// other files, statuses or faults.
const juce::String installerPath = "/files/Bromvex-2.1.0.exe";
// The payload size used when building the installers; the connection-cut case closes the route
// after half of it.
constexpr int payloadBytes = 200000;

// Builds a log line in the worker's format, for example logLine ("verifying", "Checking the
// download") gives "[install] " followed by product, version, "verifying: Checking the download".
juce::String logLine (const juce::String& stage, const juce::String& message)
{
    return "[install] " + product + " " + version + " " + stage + ": " + message;
}

// The text the worker reports for a non-success HTTP status, for example statusText (404) ends
// with "(status 404)".
juce::String statusText (int status)
{
    return "The server did not deliver the file (status " + juce::String (status) + ")";
}

/** The installers of this test process, made once: one signed as "VANTO GmbH", one unsigned,
    one of the same size with other content, one longer. */
struct Installers
{
    // signedFile carries a signature the fixtures' root accepts; sameSizeOther differs in one
    // byte; longer is that changed copy plus four bytes, so its size differs as well.
    juce::File signedFile, unsignedFile, sameSizeOther, longer;
};

// Both statics live for the whole test process, so the files are built once and shared by every
// test; the folder must outlive the two derived files kept in it.
const Installers& installers()
{
    static TempFolder folder;
    static Installers files = [] {
        // Member order matters: the brace list fills signedFile, unsignedFile, sameSizeOther,
        // longer in that order.
        Installers made { testenv::signedInstaller (payloadBytes), testenv::unsignedInstaller (payloadBytes),
                          folder / "other.exe", folder / "longer.exe" };

        juce::MemoryBlock bytes;
        // When the signed file could not be read, the two derived files are never written and the
        // test that made it has already failed.
        if (! made.signedFile.loadFileAsData (bytes) || bytes.isEmpty())
            return made; // signedInstaller has failed the test

        // Flips bits of the middle byte in place: the size and the headers at the start stay the
        // same, but the SHA-256 digest and the signed image no longer match the signed file.
        static_cast<char*> (bytes.getData())[bytes.getSize() / 2] ^= 0x5a;
        // Written before the append, so sameSizeOther holds exactly the one-byte change.
        made.sameSizeOther.replaceWithData (bytes.getData(), bytes.getSize());
        // Appends to the already changed bytes, so longer differs from the signed file both in
        // size and in content.
        bytes.append ("tail", 4);
        made.longer.replaceWithData (bytes.getData(), bytes.getSize());
        return made;
    }();
    return files;
}

/** Captures the installer's log lines, with the state the worker had just set when it wrote each. */
struct CapturingLogger : juce::Logger
{
    // Installs itself as JUCE's process-wide logger, so every juce::Logger line the worker writes
    // lands here until destruction resets it.
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    // Runs on whichever thread writes the line, usually the worker's, so all shared fields are
    // guarded by the lock.
    void logMessage (const juce::String& message) override
    {
        std::function<void (const juce::String&)> hook;
        {
            const juce::ScopedLock sl (lock);
            lines.add (message);
            if (installer != nullptr)
                stages.push_back (static_cast<int> (installer->getState().stage)); // the stages by number
            // The hook is copied under the lock and called after it is released, so a hook that
            // cancels the worker does not run while readers of lines and stages are held out.
            hook = onLine;
        }
        if (hook)
            hook (message);
    }

    // Returns a copy taken under the lock, so the caller can compare it while the worker keeps
    // logging.
    juce::StringArray getLines() const
    {
        const juce::ScopedLock sl (lock);
        return lines;
    }

    std::vector<int> getStages() const
    {
        const juce::ScopedLock sl (lock);
        return stages;
    }

    juce::CriticalSection lock;
    juce::StringArray lines;
    std::vector<int> stages;
    // Set and cleared by the fixture whenever the worker is replaced or destroyed; while null,
    // lines are still captured but no stage is recorded.
    dock::Installer* installer = nullptr;
    // Called with each line after it is recorded; the signature-check cancel test uses it to act
    // at an exact point in the job.
    std::function<void (const juce::String&)> onLine;
};

class InstallerJob : public testing::Test
{
protected:
    // Every test starts with a running host, an empty staging folder and the signed installer on
    // the default path.
    void SetUp() override
    {
        // The host's start error is printed when it failed to come up, since no test can run
        // without it.
        ASSERT_TRUE (host.isRunning()) << host.getStartError();
        // The staging folder sits in the shared data directory, so a file left by an earlier test
        // would otherwise be reused without a download.
        staging().deleteRecursively();
        log.installer = installer.get();
        // Reveals are recorded instead of shown, so tests can check which delivered file would
        // have been shown.
        installer->setRevealer ([this] (const juce::File& file) { revealed.add (file.getFullPathName()); });
        host.serveFile (installerPath, installers().signedFile);
    }

    void TearDown() override
    {
        // Destroying the worker ends a job still running, and that job may still log its end, so
        // the logger keeps its pointer until after.
        installer.reset();
        log.installer = nullptr;
    }

    // Recomputed on each call from the data directory; this is where the worker stages downloads,
    // the ".part" file and the finished file.
    static juce::File staging() { return dock::getDataDirectory().getChildFile ("downloads"); }

    /** The loopback interface under the name the host does not go by: the same machine, another host. */
    juce::String otherLoopbackName() const { return host.downloadHost().name == "localhost" ? "127.0.0.1" : "localhost"; }

    // A request that should succeed for the given file: digest, size and name all taken from it.
    dock::Installer::Request requestFor (const juce::File& expected) const
    {
        dock::Installer::Request r;
        r.product = product;
        r.version = version;
        r.url = host.url (installerPath);
        // Upper-cased on purpose, while fileSha256Hex gives lower case, so every job also checks
        // that digests are compared without regard to case.
        r.sha256 = dock::fileSha256Hex (expected).toUpperCase(); // digests match ignoring case
        // A path with folders; the worker keeps only the part after the last slash, which is why
        // end.file equals the bare file name.
        r.fileNameSource = "setups/windows/" + fileName;
        r.expectedSize = expected.getSize();
        // Kind and folder are set together; the start order test shows that a missing folder or
        // the runInstaller kind makes start refuse.
        r.kind = dock::Installer::Kind::downloadToFolder;
        r.folder = destination;
        r.reveal = true;
        return r;
    }

    // start answers false with a reason for a refused request; here that fails the test and prints
    // the reason.
    void start (const dock::Installer::Request& r)
    {
        juce::String error;
        ASSERT_TRUE (installer->start (r, error)) << error;
    }

    dock::Installer::State state() const { return installer->getState(); }

    /** A fresh worker with other options in place of the fixture's. */
    void useWorker (dock::Installer::Options options)
    {
        // The stall limit and other options are fixed at construction, so a test that needs
        // another one builds a new worker and rewires the logger and the revealer to it.
        installer = std::make_unique<dock::Installer> (host.downloadHost(), options);
        log.installer = installer.get();
        installer->setRevealer ([this] (const juce::File& file) { revealed.add (file.getFullPathName()); });
    }

    /** Runs the message loop until the job has reached a final stage; answers that state. */
    dock::Installer::State waitForEnd (int timeoutMs = 30000)
    {
        // The job counts as ended only when its thread has stopped and the stage is final; this
        // relies on done, failed and cancelled all ordering at or after done. On timeout the
        // state, the captured log and the host's log are printed.
        EXPECT_TRUE (testenv::pumpMessagesUntil ([this] { return ! installer->isThreadRunning() && state().stage >= dock::Installer::Stage::done; }, timeoutMs))
            << state().message << "\n" << log.getLines().joinIntoString ("\n") << "\n" << host.hostLog();
        // The reveal is posted to the message thread, so a short further pump lets it run before
        // callers check revealed.
        testenv::pumpMessagesUntil ([] { return false; }, 30); // let a posted reveal run
        return state();
    }

    bool waitFor (const std::function<bool (const dock::Installer::State&)>& condition, int timeoutMs = 20000)
    {
        // Polls the worker's state while the message loop runs, so callbacks the worker posts
        // still run during the wait.
        return testenv::pumpMessagesUntil ([&] { return condition (state()); }, timeoutMs);
    }

    // Declared first, so the host is built before the worker that takes its download host and torn
    // down after it.
    LocalDownloadHost host;
    TempFolder temp;
    // Nested and with a space in its name, and absent at the start, so a delivery must create the
    // whole path.
    juce::File destination = temp / "profile/My Downloads";
    CapturingLogger log;
    // Declared after the host and the logger, so it is destroyed first and its last log line still
    // reaches the capturing logger.
    std::unique_ptr<dock::Installer> installer = std::make_unique<dock::Installer> (host.downloadHost());
    juce::StringArray revealed;
};

juce::StringArray lines (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add (item);
    return result;
}

// False when either file cannot be read, so a missing delivery never counts as a match.
bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
}
} // namespace

TEST_F (InstallerJob, DownloadsChecksAndDeliversIntoANewFolder)
{
    const auto& file = installers().signedFile;
    start (requestFor (file));
    // The first stage comparison below is an ASSERT, so a failed job stops the test before the
    // file checks.
    const auto end = waitForEnd();

    const auto delivered = destination.getChildFile (fileName);
    ASSERT_EQ (end.stage, dock::Installer::Stage::done) << end.message << "\n" << host.hostLog();
    EXPECT_EQ (end.message, texts::savedToDownloads);
    EXPECT_EQ (end.error, "");
    EXPECT_EQ (end.delivered, delivered.getFullPathName());
    EXPECT_EQ (end.file, fileName);
    EXPECT_EQ (end.attempt, 1);
    EXPECT_GT (end.received, 0); // reported before each read, so it may lag by the last one
    EXPECT_LE (end.received, file.getSize());
    EXPECT_EQ (end.total, file.getSize());
    EXPECT_EQ (end.exitCode, -1);
    EXPECT_TRUE (sameBytes (delivered, file));
    // Delivery copies rather than moves: the staged file stays, which lets a later job with the
    // same digest reuse it.
    EXPECT_TRUE (sameBytes (staging().getChildFile (fileName), file)); // the target stays staged
    EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
    // Only the delivered file is revealed, and only once.
    EXPECT_EQ (revealed, juce::StringArray (delivered.getFullPathName()));
    EXPECT_EQ (host.requestedPaths(), juce::StringArray (installerPath));

    const auto json = Answers::installState (end);
    EXPECT_EQ (json["stage"].toString(), "done");
    EXPECT_FALSE ((bool) json["running"]);
    // At done the fraction reads as complete even when the last received count lagged behind the
    // total.
    EXPECT_DOUBLE_EQ ((double) json["fraction"], 1.0);

    // Downloading, verifying, checking, done: one log line per stage, and no line in the stage
    // between checking and done.
    EXPECT_EQ (log.getStages(), (std::vector<int> { 1, 2, 3, 5 }));
    EXPECT_EQ (log.getLines(), lines ({ logLine ("downloading", "Downloading " + fileName),
                                                    logLine ("verifying", "Checking the download"),
                                                    logLine ("checking", "Checking the signature"),
                                                    logLine ("done", texts::savedToDownloads) }));
}

TEST_F (InstallerJob, ManagerUpdateEndsAsUpdateReadyAndShowsNothing)
{
    auto r = requestFor (installers().signedFile);
    r.product = "vanto-manager";
    r.kind = dock::Installer::Kind::managerUpdate;
    r.reveal = false;
    r.folder = temp / "update";
    // The older file is put in the default destination, not in the update folder, so only the
    // update folder receives the delivery.
    destination.getChildFile (fileName).replaceWithText ("an older file of the same name");
    start (r);
    const auto end = waitForEnd();

    EXPECT_EQ (end.stage, dock::Installer::Stage::done);
    EXPECT_EQ (end.message, "Update ready");
    EXPECT_EQ (end.delivered, (temp / "update").getChildFile (fileName).getFullPathName());
    // r.reveal is false, so a finished manager update shows no file.
    EXPECT_TRUE (revealed.isEmpty());
    EXPECT_TRUE (log.getLines().contains ("[install] vanto-manager 2.1.0 done: Update ready"));
}

TEST_F (InstallerJob, SameNamedFileInTheDestinationIsReplaced)
{
    destination.createDirectory();
    destination.getChildFile (fileName).replaceWithText ("an older file of the same name");
    start (requestFor (installers().signedFile));
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::done);
    EXPECT_TRUE (sameBytes (destination.getChildFile (fileName), installers().signedFile));
}

TEST_F (InstallerJob, StatusErrorOnEveryAttemptFailsAfterThreeWithTheWaitsBetween)
{
    // Every request for the installer path now answers 404, so all three attempts fail the same
    // way.
    host.update (installerPath, [] (LocalDownloadHost::Route& r) { r.status = 404; });
    const auto began = juce::Time::getMillisecondCounter();
    start (requestFor (installers().signedFile));

    // After attempt 1 the failure text stands in stage "downloading" for the 2000 ms wait.
    ASSERT_TRUE (waitFor ([] (auto& s) { return s.message == statusText (404); }));
    const auto firstFailure = juce::Time::getMillisecondCounter();
    auto s = state();
    EXPECT_EQ (s.stage, dock::Installer::Stage::downloading);
    EXPECT_EQ (s.attempt, 1);
    EXPECT_EQ (s.error, "");

    ASSERT_TRUE (waitFor ([] (auto& st) { return st.attempt == 2; }));
    // The first wait lasts about 2000 ms; 1900 leaves room for timer granularity.
    EXPECT_GE (juce::Time::getMillisecondCounter() - firstFailure, 1900u);
    EXPECT_EQ (state().stage, dock::Installer::Stage::downloading);

    const auto end = waitForEnd();
    // The whole job, two waits included, takes at least 7000 ms; with the first wait near 2000 ms
    // the second accounts for most of the rest.
    EXPECT_GE (juce::Time::getMillisecondCounter() - began, 7000u);
    EXPECT_EQ (end.stage, dock::Installer::Stage::failed);
    EXPECT_EQ (end.message, statusText (404));
    EXPECT_EQ (end.error, statusText (404));
    EXPECT_EQ (end.attempt, 3);
    EXPECT_EQ (end.delivered, "");
    // Exactly three requests: there is no fourth attempt after the last failure.
    EXPECT_EQ (host.requestCount (installerPath), 3);
    EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
    // A failed download never creates the destination folder.
    EXPECT_FALSE (destination.exists());

    const auto downloading = logLine ("downloading", "Downloading " + fileName);
    const auto failedAttempt = logLine ("downloading", statusText (404));
    // Per failed attempt one "downloading" line and one failure line in stage downloading; the
    // last failure is logged again as the "failed" line.
    EXPECT_EQ (log.getLines(), lines ({ downloading, failedAttempt, downloading, failedAttempt, downloading,
                                                    logLine ("failed", statusText (404)) }));
}

TEST_F (InstallerJob, DamagedFirstAttemptIsRetriedAndTheSecondSucceeds)
{
    struct Case
    {
        const char* what;
        std::function<void (LocalDownloadHost::Route&)> fault;
        juce::String failure;
    };
    const auto& files = installers();
    const Case cases[] = {
        { "connection cut mid-body", [] (auto& r) { r.closeAfterBytes = payloadBytes / 2; }, texts::connectionLost },
        { "wrong size", [&] (auto& r) { r.file = files.longer; }, juce::String (texts::wrongSize) + texts::tryingAgain },
        { "digest mismatch", [&] (auto& r) { r.file = files.sameSizeOther; },
          juce::String (texts::checksumMismatch) + texts::tryingAgain },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.serveFile (installerPath, files.signedFile);
        host.update (installerPath, c.fault);
        staging().deleteRecursively();
        // Each case compares its own log, so lines and stages from the previous case are dropped
        // first.
        log.lines.clear();
        log.stages.clear();

        start (requestFor (files.signedFile));
        // The failure text of attempt 1 stands during the wait, which gives the test time to
        // restore the good file.
        ASSERT_TRUE (waitFor ([&] (auto& s) { return s.message == c.failure; }));
        EXPECT_EQ (state().stage, dock::Installer::Stage::downloading);
        EXPECT_EQ (state().attempt, 1);
        // The damaged partial download is removed before the retry.
        EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
        host.serveFile (installerPath, files.signedFile); // the second attempt gets the good file

        const auto end = waitForEnd();
        EXPECT_EQ (end.stage, dock::Installer::Stage::done);
        EXPECT_EQ (end.attempt, 2);
        EXPECT_TRUE (sameBytes (destination.getChildFile (fileName), files.signedFile));

        const auto lines = log.getLines();
        ASSERT_GE (lines.size(), 3);
        // A cut connection fails before verifying, so its log has 6 lines with the failure at
        // index 1; a wrong size or digest fails during verifying, adding that line, so the log has
        // 7 lines with the failure at index 2.
        EXPECT_EQ (lines[lines.size() == 7 ? 2 : 1], logLine ("downloading", c.failure)) << lines.joinIntoString ("\n");
        EXPECT_EQ (lines[lines.size() - 1], logLine ("done", texts::savedToDownloads));
    }
}

// Once no attempt remains, the damaged-download text no longer promises another one.
TEST_F (InstallerJob, DamagedOnEveryAttemptEndsWithoutTryingAgain)
{
    // The longer file is served for every attempt, so each attempt fails the size check.
    host.serveFile (installerPath, installers().longer);
    start (requestFor (installers().signedFile));

    const auto end = waitForEnd();
    EXPECT_EQ (end.stage, dock::Installer::Stage::failed);
    EXPECT_EQ (end.attempt, 3);
    EXPECT_EQ (end.message, texts::wrongSize);
    EXPECT_EQ (end.error, texts::wrongSize);
    const auto retry = logLine ("downloading", juce::String (texts::wrongSize) + texts::tryingAgain);
    // Attempts 1 and 2 each log downloading, verifying and a retry line (3 + 3); attempt 3 logs
    // downloading, verifying and the failed line: 9 in all, the first retry at index 2 and the end
    // at index 8.
    EXPECT_EQ (log.getLines().size(), 9); // per attempt "downloading" and "verifying", two retry lines, the end
    EXPECT_EQ (log.getLines()[2], retry);
    EXPECT_EQ (log.getLines()[8], logLine ("failed", texts::wrongSize));
}

TEST_F (InstallerJob, NoAnnouncedLengthGivesNoFractionDuringTheTransfer)
{
    const auto& file = installers().signedFile;
    // The third argument set to false serves the file without an announced length.
    host.serveFile (installerPath, file, false);
    // Sending 16384 bytes every 20 ms keeps the transfer running long enough for the loop to
    // sample it mid-way.
    host.update (installerPath, [] (auto& r) { r.trickleBytes = 16384; r.trickleIntervalMs = 20; });

    const auto r = requestFor (file);
    start (r);

    int samplesWithBytes = 0;
    bool sawBadSample = false;
    testenv::pumpMessagesUntil ([&] {
        const auto s = state();
        if (s.stage == dock::Installer::Stage::downloading)
        {
            const auto json = Answers::installState (s);
            // Before the worker's first progress report, total still holds the request's expected
            // size and received is zero.
            const bool beforeFirstReport = s.received == 0 && s.total == r.expectedSize;
            // Once reading has begun without an announced length, total is -1 and the answer's
            // fraction is -1 as well, not a made-up ratio.
            const bool noLength = s.total == -1 && (double) json["fraction"] == -1.0;
            sawBadSample = sawBadSample || ! (beforeFirstReport || noLength);
            // Counts samples taken mid-transfer, so the test proves such samples were actually
            // seen and not only the first one.
            if (noLength && s.received > 0)
                ++samplesWithBytes;
        }
        // Sampling stops once verifying begins; only the transfer itself is checked.
        return s.stage >= dock::Installer::Stage::verifying;
    }, 30000);

    EXPECT_FALSE (sawBadSample);
    EXPECT_GT (samplesWithBytes, 0);
    const auto end = waitForEnd();
    // The received size is compared with the request's expected size, so a missing length does not
    // skip the size check.
    EXPECT_EQ (end.stage, dock::Installer::Stage::done); // the size test still passes
    EXPECT_EQ (end.total, -1);
}

TEST_F (InstallerJob, WrongSizeWithoutAnnouncedLengthIsStillCaught)
{
    host.serveFile (installerPath, installers().longer, false);
    start (requestFor (installers().signedFile));
    // The longer file is still caught without a length; cancelling during the retry wait ends the
    // job as cancelled.
    ASSERT_TRUE (waitFor ([] (auto& s) { return s.message == juce::String (texts::wrongSize) + texts::tryingAgain; }));
    installer->cancel();
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::cancelled);
}

TEST_F (InstallerJob, StagedFileWithTheRightDigestIsReusedWithoutARequest)
{
    const auto& file = installers().signedFile;
    start (requestFor (file));
    // The first job leaves the file staged; the second must reuse it.
    ASSERT_EQ (waitForEnd().stage, dock::Installer::Stage::done);
    destination.deleteRecursively();
    host.clearRequests();
    log.lines.clear();
    log.stages.clear();
    revealed.clear();

    start (requestFor (file));
    const auto end = waitForEnd();

    // Reuse needs no request at all: the digest of the staged file matches the request's.
    EXPECT_TRUE (host.requestedPaths().isEmpty());
    EXPECT_EQ (end.stage, dock::Installer::Stage::done);
    EXPECT_EQ (end.attempt, 1);
    // A reused file reports itself as fully received.
    EXPECT_EQ (end.received, file.getSize());
    EXPECT_EQ (end.total, file.getSize());
    EXPECT_TRUE (sameBytes (destination.getChildFile (fileName), file));
    EXPECT_EQ (revealed.size(), 1);
    // The downloading stage is skipped; the job begins at verifying with "Already downloaded".
    EXPECT_EQ (log.getStages(), (std::vector<int> { 2, 3, 5 }));
    EXPECT_EQ (log.getLines(), lines ({ logLine ("verifying", "Already downloaded"),
                                                    logLine ("checking", "Checking the signature"),
                                                    logLine ("done", texts::savedToDownloads) }));

    // Without a digest nothing is reused.
    auto noDigest = requestFor (file);
    // With no digest to compare, the staged file cannot be proved current, so it is downloaded
    // again: one request after clearRequests.
    noDigest.sha256 = {};
    start (noDigest);
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::done);
    EXPECT_EQ (host.requestCount (installerPath), 1);
}

// The staged file delivered again over its earlier delivery, which may be the same file under
// another name: the folder holds the one installer, whole, and nothing else.
TEST_F (InstallerJob, StagedFileDeliveredAgainOverItsEarlierDeliveryLeavesOneFile)
{
    const auto& file = installers().signedFile;
    start (requestFor (file));
    ASSERT_EQ (waitForEnd().stage, dock::Installer::Stage::done);

    // The staged file is reused and delivered over the copy the first job left in the destination.
    start (requestFor (file));
    ASSERT_EQ (waitForEnd().stage, dock::Installer::Stage::done);

    EXPECT_EQ (host.requestCount (installerPath), 1);
    // The folder holds only the installer, so nothing written beside it during the replacement
    // remains.
    EXPECT_EQ (destination.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary beside it";
    EXPECT_TRUE (sameBytes (destination.getChildFile (fileName), file));
    EXPECT_TRUE (sameBytes (staging().getChildFile (fileName), file));
}

// A staged file that changed after it arrived (one byte) and whose digest the request names is
// reused without a transfer, so the signature check reads the file itself, not the digest taken
// while the earlier job's download arrived: it is refused.
TEST_F (InstallerJob, ReusedStagedFileWithOneByteChangedIsRefused)
{
    start (requestFor (installers().signedFile));
    ASSERT_EQ (waitForEnd().stage, dock::Installer::Stage::done);
    destination.deleteRecursively();

    const auto& changed = installers().sameSizeOther;
    // The changed bytes replace the staged file, and the request below names their digest, so
    // reuse takes place.
    ASSERT_TRUE (changed.copyFileTo (staging().getChildFile (fileName)));
    host.clearRequests();
    start (requestFor (changed));
    const auto end = waitForEnd();

    const juce::String refusal = "This file is not from VANTO - installation stopped";
    EXPECT_TRUE (host.requestedPaths().isEmpty());
    // The signature check reads the staged file, finds the changed image and refuses it; the
    // refused file is removed from staging.
    EXPECT_EQ (end.stage, dock::Installer::Stage::failed);
    EXPECT_EQ (end.message, refusal);
    EXPECT_FALSE (staging().getChildFile (fileName).exists());
    EXPECT_FALSE (destination.getChildFile (fileName).exists());
    EXPECT_TRUE (log.getLines().contains (logLine ("verifying", "Already downloaded")));
}

TEST_F (InstallerJob, StagedFileWithAnotherDigestIsDownloadedAgain)
{
    // A staged file whose digest differs from the request's is not reused; the job downloads and
    // replaces it.
    staging().getChildFile (fileName).replaceWithText ("stale");
    start (requestFor (installers().signedFile));
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::done);
    EXPECT_EQ (host.requestCount (installerPath), 1);
    EXPECT_TRUE (sameBytes (staging().getChildFile (fileName), installers().signedFile));
}

TEST_F (InstallerJob, RefusedSignatureDeletesTheFileAndDeliversNothing)
{
    // The unsigned file matches the request's digest and size, so it passes verifying and is
    // refused only at the signature check.
    const auto& file = installers().unsignedFile;
    host.serveFile (installerPath, file);
    start (requestFor (file));
    const auto end = waitForEnd();

    const juce::String refusal = "This file is not from VANTO - installation stopped";
    EXPECT_EQ (end.stage, dock::Installer::Stage::failed);
    EXPECT_EQ (end.message, refusal);
    EXPECT_EQ (end.error, refusal);
    EXPECT_EQ (end.delivered, "");
    // A refused file is deleted from staging as well as never delivered.
    EXPECT_FALSE (staging().getChildFile (fileName).exists());
    EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
    EXPECT_FALSE (destination.getChildFile (fileName).exists());
    EXPECT_TRUE (revealed.isEmpty());
    EXPECT_EQ (log.getLines()[log.getLines().size() - 1], logLine ("failed", refusal));
}

TEST_F (InstallerJob, DestinationThatCannotBeCreatedFailsForEveryKind)
{
    (temp / "blocker").replaceWithText ("a file where a folder should be");
    for (const auto kind : { dock::Installer::Kind::downloadToFolder, dock::Installer::Kind::managerUpdate })
    {
        auto r = requestFor (installers().signedFile);
        r.kind = kind;
        r.folder = temp / "blocker/Downloads";
        start (r);
        const auto end = waitForEnd();
        EXPECT_EQ (end.stage, dock::Installer::Stage::failed);
        EXPECT_EQ (end.message, "Could not save to Downloads");
        EXPECT_EQ (end.error, "Could not save to Downloads");
        EXPECT_EQ (end.delivered, "");
        // A failed delivery leaves the checked file staged for a later job.
        EXPECT_TRUE (staging().getChildFile (fileName).existsAsFile()); // the target stays
    }
    EXPECT_TRUE (revealed.isEmpty());
}

TEST_F (InstallerJob, FolderNamedLikeTheFileInTheDestinationFailsTheDelivery)
{
    // Creates a folder under the installer's name, holding a file, so the delivery cannot replace
    // it.
    destination.getChildFile (fileName).getChildFile ("inside.txt").create();
    start (requestFor (installers().signedFile));
    const auto end = waitForEnd();
    EXPECT_EQ (end.stage, dock::Installer::Stage::failed);
    EXPECT_EQ (end.message, "Could not save to Downloads");
    // The worker leaves the folder in place rather than removing it to make room.
    EXPECT_TRUE (destination.getChildFile (fileName).isDirectory());
}

TEST_F (InstallerJob, DeliveryIntoTheStagingFolderItselfKeepsTheFile)
{
    auto r = requestFor (installers().signedFile);
    // Staging and destination are the same folder, so the delivery copies the file onto itself and
    // must not lose it.
    r.folder = staging();
    start (r);
    const auto end = waitForEnd();
    EXPECT_EQ (end.stage, dock::Installer::Stage::done);
    EXPECT_TRUE (sameBytes (staging().getChildFile (fileName), installers().signedFile));
}

TEST_F (InstallerJob, RedirectOnTheHostIsFollowed)
{
    host.serveFile ("/files/real.exe", installers().signedFile);
    // The installer path answers with a redirect to another path on the same host and scheme,
    // which is followed.
    host.serve (installerPath, LocalDownloadHost::redirect ("/files/real.exe"));
    start (requestFor (installers().signedFile));
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::done);
    // Both paths are requested, in the order of the redirect.
    EXPECT_EQ (host.requestedPaths(), lines ({ installerPath, "/files/real.exe" }));
}

TEST_F (InstallerJob, RefusedConnectionCannotStartTheDownload)
{
    auto r = requestFor (installers().signedFile);
    // A port nothing listens on, so the connection is refused before any request reaches a server.
    r.url = "https://" + host.downloadHost().name + ":" + juce::String (LocalDownloadHost::unusedPort()) + installerPath;
    start (r);
    // The attempt fails with the could-not-start text and waits to retry; cancel then ends the
    // job.
    ASSERT_TRUE (waitFor ([] (auto& s) { return s.message == "The download could not be started"; }))
        << state().message;
    EXPECT_EQ (state().attempt, 1);
    installer->cancel();
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::cancelled);
}

// The stall limit holds from the transfer's first moment: a host that never answers fails the
// attempt as surely as one that goes quiet half-way, and each says which it was.
TEST_F (InstallerJob, StalledTransferFailsItsAttemptAndTheRetriesEndWithTheStallText)
{
    struct Case
    {
        const char* what;
        std::function<void (LocalDownloadHost::Route&)> fault;
        juce::String text;
    };
    // A host that sends nothing at all gets the plain stall text; one that goes quiet after data
    // gets the text naming the limit.
    const Case cases[] = {
        { "no first byte", [] (auto& r) { r.silent = true; }, texts::stalled },
        { "quiet after 64 KiB", [] (auto& r) { r.stallAfterBytes = 65536; }, dock::stalledAfterDataText (1000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A limit of 1000 ms keeps the three stalled attempts short.
        useWorker ({ 1000 }); // the shipped bound is half a minute
        log.lines.clear();
        host.clearRequests();
        host.serveFile (installerPath, installers().signedFile);
        host.update (installerPath, c.fault);
        start (requestFor (installers().signedFile));

        // The stalled attempt's text stands during the wait before the next attempt.
        ASSERT_TRUE (waitFor ([&] (auto& s) { return s.message == c.text; })) << state().message;
        EXPECT_EQ (state().stage, dock::Installer::Stage::downloading);
        EXPECT_EQ (state().attempt, 1);

        const auto end = waitForEnd();
        EXPECT_EQ (end.stage, dock::Installer::Stage::failed);
        EXPECT_EQ (end.message, c.text);
        EXPECT_EQ (end.error, c.text);
        EXPECT_EQ (end.attempt, 3);
        EXPECT_EQ (host.requestCount (installerPath), 3);
        EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
        EXPECT_FALSE (destination.exists());
        const auto downloading = logLine ("downloading", "Downloading " + fileName);
        const auto stalledAttempt = logLine ("downloading", c.text);
        // Each stalled attempt logs its downloading line and the stall text; the last stall also
        // ends the job.
        EXPECT_EQ (log.getLines(), lines ({ downloading, stalledAttempt, downloading, stalledAttempt, downloading,
                                            logLine ("failed", c.text) }));
    }
}

TEST (InstallerTexts, StallAfterDataNamesTheLimit)
{
    // Whole seconds are written as a number with "seconds"; exactly one second takes the singular.
    EXPECT_EQ (dock::stalledAfterDataText (30000), "The download stalled: nothing more arrived from the server for 30 seconds");
    EXPECT_EQ (dock::stalledAfterDataText (1000), "The download stalled: nothing more arrived from the server for 1 second");
    // A limit that is not a whole number of seconds keeps its fraction: 1500 ms reads as 1.5
    // seconds.
    EXPECT_EQ (dock::stalledAfterDataText (1500), "The download stalled: nothing more arrived from the server for 1.5 seconds");
}

// A host that takes the connection and never completes the TLS handshake: the connection
// time-out ends the attempt, well before a generous stall limit would.
TEST_F (InstallerJob, HandshakeThatNeverEndsMeetsTheConnectionTimeOut)
{
    // The socket listens but nothing accepts, so the TCP connection completes in its queue while
    // the TLS handshake never gets an answer.
    juce::StreamingSocket listener; // connections wait in its queue, never accepted
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));

    auto quickToGiveUp = host.downloadHost();
    // Only the installer connection time-out is shortened, so the connection step gives up after
    // about a second.
    quickToGiveUp.timeouts.installerConnectMs = 1000;
    // A stall limit of 600000 ms, so only the connection time-out can end the attempt within the
    // test's wait.
    installer = std::make_unique<dock::Installer> (quickToGiveUp, dock::Installer::Options { 600000 });
    log.installer = installer.get();

    auto r = requestFor (installers().signedFile);
    // The URL keeps the download host's name and only changes the port, so the address rule still
    // lets it start.
    r.url = "https://" + host.downloadHost().name + ":" + juce::String (listener.getBoundPort()) + installerPath;
    start (r);
    ASSERT_TRUE (waitFor ([] (auto& s) { return s.message == texts::couldNotStart; })) << state().message;
    EXPECT_EQ (state().attempt, 1);
    installer->cancel();
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::cancelled);
}

// Every hop of a redirect is held to the address rule: https, and the download host only.
TEST_F (InstallerJob, RedirectToPlainHttpOrAnotherHostIsNotFollowed)
{
    const juce::String realPath = "/files/real.exe";
    // The same route served over plain HTTP; a redirect to it must not be followed.
    const auto plain = host.plainUrl (realPath);
    ASSERT_TRUE (plain.isNotEmpty());
    // The same server by the loopback name the services were not given.
    const juce::String otherName = host.downloadHost().name == "localhost" ? "127.0.0.1" : "localhost";
    const juce::String cases[] = {
        plain,
        "https://" + otherName + ":" + juce::String (host.getPort()) + realPath,
    };

    for (const auto& target : cases)
    {
        SCOPED_TRACE (target);
        // A fresh worker per target with default options, so nothing left from the previous target
        // carries over.
        useWorker ({});
        host.clearRequests();
        host.serveFile (realPath, installers().signedFile);
        host.serve (installerPath, LocalDownloadHost::redirect (target));
        start (requestFor (installers().signedFile));

        // A redirect that is not followed is reported like any other non-success status, here 302.
        ASSERT_TRUE (waitFor ([] (auto& s) { return s.message == "The server did not deliver the file (status 302)"; }))
            << state().message;
        EXPECT_EQ (state().attempt, 1);
        // The redirect's target is never requested, whichever rule it broke.
        EXPECT_EQ (host.requestCount (realPath), 0);
        installer->cancel();
        EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::cancelled);
        EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
    }
}

TEST_F (InstallerJob, StagingFolderThatCannotBeWrittenIsNamedWithoutAskingTheServer)
{
    // A plain file stands where the staging folder should be, so the partial download cannot be
    // written.
    ASSERT_TRUE (staging().replaceWithText ("a file where the staging folder should be"));
    start (requestFor (installers().signedFile));

    ASSERT_TRUE (waitFor ([] (auto& s) { return s.message == texts::cannotWrite; })) << state().message;
    EXPECT_EQ (state().attempt, 1);
    // The staging folder is checked before any request goes out.
    EXPECT_TRUE (host.requestedPaths().isEmpty());
    installer->cancel();
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::cancelled);
    // Removes the blocking file and confirms it was still a plain file the worker did not touch.
    EXPECT_TRUE (staging().deleteFile());
}

#ifndef _WIN32
TEST_F (InstallerJob, FullStagingFolderIsNamedAsTheCause)
{
    // A volume of size 64 mounted over the staging folder, too small for the installer, so writing
    // runs out of space mid-transfer.
    testenv::ScratchVolume volume (staging(), 64); // the installer is three times as big
    // Mounting needs privileges the run may not have; then the test is skipped with the reason.
    if (! volume.isAvailable())
    {
        GTEST_SKIP() << volume.getProblem();
    }
    ASSERT_TRUE (volume.isMounted()) << volume.getProblem();

    start (requestFor (installers().signedFile));
    // The no-space text is reported while the stage is still downloading.
    ASSERT_TRUE (waitFor ([] (auto& s) { return s.message == texts::noDiskSpace; })) << state().message;
    EXPECT_EQ (state().stage, dock::Installer::Stage::downloading);
    EXPECT_EQ (state().attempt, 1);
    EXPECT_EQ (host.requestCount (installerPath), 1);
    installer->cancel();
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::cancelled);
    EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
}

TEST_F (InstallerJob, FailedSaveLeavesTheUsersOwnFileInDownloadsAsItWas)
{
    const juce::String ownText = "the user's own file of that name";
    // The first pass fills the small volume; the second makes it read-only; both must leave the
    // user's file unchanged.
    for (const bool readOnly : { false, true })
    {
        SCOPED_TRACE (readOnly ? "read-only Downloads" : "full Downloads");
        // The volume is mounted over the destination folder, so delivery is the step that fails,
        // after download and checks succeed.
        testenv::ScratchVolume volume (destination, 64); // too small for the installer
        if (! volume.isAvailable())
        {
            GTEST_SKIP() << volume.getProblem();
        }
        ASSERT_TRUE (volume.isMounted()) << volume.getProblem();
        const auto own = destination.getChildFile (fileName);
        ASSERT_TRUE (own.replaceWithText (ownText));
        if (readOnly)
        {
            ASSERT_TRUE (volume.makeReadOnly()) << volume.getProblem();
        }
        revealed.clear();

        start (requestFor (installers().signedFile));
        const auto end = waitForEnd();

        EXPECT_EQ (end.stage, dock::Installer::Stage::failed);
        EXPECT_EQ (end.message, texts::couldNotSave);
        EXPECT_EQ (end.error, texts::couldNotSave);
        EXPECT_EQ (end.delivered, "");
        EXPECT_EQ (own.loadFileAsString(), ownText);
        // Only the user's file is left: the failed save leaves no temporary beside it.
        EXPECT_EQ (destination.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left
        EXPECT_TRUE (revealed.isEmpty());
    }
}
#endif

//==============================================================================
TEST_F (InstallerJob, CancelDuringTheTransferEndsAtOnce)
{
    // Sending 4096 bytes every 50 ms keeps the transfer running, so the cancel lands mid-body.
    host.update (installerPath, [] (auto& r) { r.trickleBytes = 4096; r.trickleIntervalMs = 50; });
    start (requestFor (installers().signedFile));
    ASSERT_TRUE (waitFor ([] (auto& s) { return s.received > 0; }));

    const auto asked = juce::Time::getMillisecondCounter();
    installer->cancel();
    const auto end = waitForEnd();
    // The cancel must end the job within 2000 ms, far sooner than the rest of the trickled
    // transfer would take.
    EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 2000u);
    EXPECT_EQ (end.stage, dock::Installer::Stage::cancelled);
    EXPECT_EQ (end.message, "Cancelled");
    EXPECT_EQ (end.error, "");
    EXPECT_EQ (end.attempt, 1);
    EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
    EXPECT_FALSE (destination.exists());
    // A cancelled job ends with a "cancelled" log line.
    EXPECT_EQ (log.getLines()[log.getLines().size() - 1], logLine ("cancelled", "Cancelled"));
}

TEST_F (InstallerJob, CancelDuringTheWaitAfterTheSecondAttemptEndsAtOnce)
{
    // Every attempt gets 503, so after attempt 2 the worker sits in the wait before attempt 3.
    host.update (installerPath, [] (auto& r) { r.status = 503; });
    start (requestFor (installers().signedFile));
    ASSERT_TRUE (waitFor ([] (auto& s) { return s.attempt == 2 && s.message == statusText (503); }));

    const auto asked = juce::Time::getMillisecondCounter();
    installer->cancel();
    const auto end = waitForEnd();
    // The wait is broken off within 1000 ms instead of running to its end.
    EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 1000u);
    EXPECT_EQ (end.stage, dock::Installer::Stage::cancelled);
    EXPECT_EQ (end.attempt, 2);
    // Attempt 3 never starts: only two requests reach the host.
    EXPECT_EQ (host.requestCount (installerPath), 2);
}

TEST_F (InstallerJob, CancelDuringTheSignatureCheck)
{
    // The exit request arrives while the signature is being checked: an accepted file is kept in
    // the staging folder and not delivered; a refused one still fails and is deleted.
    log.onLine = [this] (const juce::String& line) {
        // The hook runs on the worker's thread as the signature-check line is written, so the
        // cancel arrives while the check is under way.
        if (line.endsWith ("Checking the signature"))
            installer->cancel();
    };

    start (requestFor (installers().signedFile));
    auto end = waitForEnd();
    EXPECT_EQ (end.stage, dock::Installer::Stage::cancelled);
    EXPECT_EQ (end.message, "Cancelled");
    // The accepted file stays staged but is not delivered or revealed, since the job was
    // cancelled.
    EXPECT_TRUE (staging().getChildFile (fileName).existsAsFile());
    EXPECT_FALSE (destination.getChildFile (fileName).exists());
    EXPECT_TRUE (revealed.isEmpty());

    // Cleared so the unsigned run downloads anew rather than reusing the accepted file.
    staging().deleteRecursively();
    host.serveFile (installerPath, installers().unsignedFile);
    start (requestFor (installers().unsignedFile));
    end = waitForEnd();
    // A refusal still ends as failed even though the cancel came during the check, and the file is
    // deleted.
    EXPECT_EQ (end.stage, dock::Installer::Stage::failed);
    EXPECT_EQ (end.message, "This file is not from VANTO - installation stopped");
    EXPECT_FALSE (staging().getChildFile (fileName).exists());
}

TEST_F (InstallerJob, CancelWithoutAJobChangesNothing)
{
    installer->cancel();
    // Cancel without a job leaves the default state as it is.
    EXPECT_EQ (juce::JSON::toString (Answers::installState (state())),
               juce::JSON::toString (Answers::installState (dock::Installer::State())));
    EXPECT_FALSE (installer->isThreadRunning());

    start (requestFor (installers().signedFile));
    const auto end = waitForEnd();
    installer->cancel();
    // Cancel after a job has ended leaves its final state unchanged.
    EXPECT_EQ (juce::JSON::toString (Answers::installState (state())), juce::JSON::toString (Answers::installState (end)));

    // A cancelled job does not touch the next one.
    start (requestFor (installers().signedFile));
    // A job started after a cancelled one runs to done.
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::done);
}

TEST_F (InstallerJob, DestroyingTheWorkerMidJobLogsTheCancelledLine)
{
    host.update (installerPath, [] (auto& r) { r.trickleBytes = 4096; r.trickleIntervalMs = 50; });
    start (requestFor (installers().signedFile));
    ASSERT_TRUE (waitFor ([] (auto& s) { return s.received > 0; }));

    const auto asked = juce::Time::getMillisecondCounter();
    // Destruction waits for the job to end: the reset must return within 2000 ms and the cancelled
    // line must already be logged.
    installer.reset();
    log.installer = nullptr;
    EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 2000u);
    EXPECT_EQ (log.getLines()[log.getLines().size() - 1], logLine ("cancelled", "Cancelled"));
    EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
}

TEST_F (InstallerJob, ARevealStillQueuedWhenTheWorkerGoesIsDropped)
{
    // The revealer's owner goes with the worker, as a window's does: its reveal must not run after.
    auto shown = std::make_shared<int> (0);
    installer->setRevealer ([shown] (const juce::File&) { ++*shown; });
    start (requestFor (installers().signedFile));
    // The message loop is not pumped, so the reveal the finished job posted is still queued.
    ASSERT_TRUE (installer->waitForThreadToExit (60000)); // the message loop does not run: the reveal stays queued
    ASSERT_EQ (state().stage, dock::Installer::Stage::done) << state().message;

    installer.reset();
    log.installer = nullptr;
    // Messages run in the order posted, so once this marker has run the queued reveal has had its
    // turn.
    bool drained = false; // posted after the reveal, so run after it
    juce::MessageManager::callAsync ([&drained] { drained = true; });
    ASSERT_TRUE (testenv::pumpMessagesUntil ([&drained] { return drained; }, 20000));
    // The reveal did not run: the worker's destruction dropped it.
    EXPECT_EQ (*shown, 0);
}

//==============================================================================
TEST_F (InstallerJob, StartRefusesInItsOrder)
{
    const auto good = requestFor (installers().signedFile);
    struct Case
    {
        const char* what;
        std::function<void (dock::Installer::Request&)> change;
        juce::String error;
    };
    // Each case breaks several fields at once, so the error shows which check comes first: the
    // address before the file name, the name before the folder, and the runInstaller kind is
    // refused even without a folder.
    const Case cases[] = {
        { "untrusted address first", [] (auto& r) { r.url = "http://127.0.0.1/x.exe"; r.fileNameSource = "/"; r.folder = juce::File(); r.kind = dock::Installer::Kind::runInstaller; },
          "This download address is not from VANTO" },
        { "another host", [this] (auto& r) { r.url = "https://" + otherLoopbackName() + ":1/x.exe"; },
          "This download address is not from VANTO" },
        { "no file name before the folder", [] (auto& r) { r.fileNameSource = "files/"; r.folder = juce::File(); r.kind = dock::Installer::Kind::runInstaller; },
          "The registry entry has no usable file name" },
        { "no folder", [] (auto& r) { r.folder = juce::File(); }, "No folder to save the download to" },
        { "no folder for the update", [] (auto& r) { r.folder = juce::File(); r.kind = dock::Installer::Kind::managerUpdate; }, "No folder to save the download to" },
        { "run refused without a folder", [] (auto& r) { r.folder = juce::File(); r.kind = dock::Installer::Kind::runInstaller; },
          "On Windows the installer is run by hand from the Downloads folder" },
        { "run refused", [] (auto& r) { r.kind = dock::Installer::Kind::runInstaller; }, "On Windows the installer is run by hand from the Downloads folder" },
    };

    // A snapshot of the idle state; refused starts must leave it unchanged.
    const auto before = juce::JSON::toString (Answers::installState (state()));
    for (const auto& c : cases)
    {
        auto r = good;
        c.change (r);
        juce::String error;
        EXPECT_FALSE (installer->start (r, error)) << c.what;
        EXPECT_EQ (error, c.error) << c.what;
        // A refusal never starts the thread.
        EXPECT_FALSE (installer->isThreadRunning()) << c.what;
        EXPECT_EQ (juce::JSON::toString (Answers::installState (state())), before) << c.what;
    }
    EXPECT_TRUE (host.requestedPaths().isEmpty());
    // A refused start writes nothing to the log.
    EXPECT_TRUE (log.getLines().isEmpty()); // start writes no log line

    // While a job runs every request is refused first for that, and the job's state is untouched.
    host.update (installerPath, [] (auto& r) { r.trickleBytes = 4096; r.trickleIntervalMs = 50; });
    juce::String error = "untouched";
    ASSERT_TRUE (installer->start (good, error));
    // On success start leaves the error text as it was.
    EXPECT_EQ (error, "untouched");
    const auto s = state();
    // start sets the job's first state before it returns: downloading, "Starting", attempt 1, the
    // expected size and the file name.
    EXPECT_EQ (s.stage, dock::Installer::Stage::downloading);
    EXPECT_EQ (s.message, "Starting");
    EXPECT_EQ (s.attempt, 1);
    EXPECT_EQ (s.total, good.expectedSize);
    EXPECT_EQ (s.file, fileName);

    auto other = good;
    // The other request also has a bad address, yet the running-job refusal wins, so that check
    // comes first.
    other.url = "http://elsewhere/x";
    other.product = "other";
    EXPECT_FALSE (installer->start (other, error));
    EXPECT_EQ (error, "Another installation is already running");
    // The refused request did not replace the running job's state.
    EXPECT_EQ (state().product, product);
    installer->cancel();
    EXPECT_EQ (waitForEnd().stage, dock::Installer::Stage::cancelled);
}

TEST_F (InstallerJob, CancelWhileTheServerHoldsBackItsAnswer)
{
    // The connection is made on the download's own thread, so an exit request made while the
    // server has not answered yet ends the transfer at once.
    host.update (installerPath, [] (auto& r) { r.delayMs = 1500; });
    start (requestFor (installers().signedFile));
    ASSERT_TRUE (waitFor ([] (auto& s) { return s.message.startsWith ("Downloading"); }));
    // Waits a little after the job reports downloading, so the request has reached the host.
    juce::Thread::sleep (200);

    installer->cancel();
    const auto end = waitForEnd (10000);
    EXPECT_EQ (end.stage, dock::Installer::Stage::cancelled);
    EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
    // Nothing of the download is left in staging, partial or final.
    EXPECT_FALSE (staging().getChildFile (fileName).exists());
}

// A host that takes the request and never answers: Cancel, and the worker's destruction at
// shutdown, still end the job at once (long before the shipped half-minute stall limit).
TEST_F (InstallerJob, CancelOrShutdownWhileTheHostSendsNothingEndsAtOnce)
{
    // The host accepts the request and never answers, so only a cancel or the worker's destruction
    // can end the job in time.
    host.update (installerPath, [] (auto& r) { r.silent = true; });

    for (const bool shutdown : { false, true })
    {
        SCOPED_TRACE (shutdown ? "worker destroyed" : "cancelled");
        // Default options, so the stall limit is the long shipped one.
        useWorker ({});
        log.lines.clear();
        host.clearRequests();
        start (requestFor (installers().signedFile));
        // Waits until the request has reached the host, so the job is stuck waiting for an answer.
        ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return host.requestCount (installerPath) == 1; }, 20000));

        if (shutdown)
        {
            // The reset returns only after the job has ended and logged its cancelled line.
            installer.reset(); // waits for the job, which logs its end
            log.installer = nullptr;
            ASSERT_FALSE (log.getLines().isEmpty());
            EXPECT_EQ (log.getLines()[log.getLines().size() - 1], logLine ("cancelled", texts::cancelledText));
        }
        else
        {
            installer->cancel();
            const auto end = waitForEnd (10000);
            EXPECT_EQ (end.stage, dock::Installer::Stage::cancelled);
            EXPECT_EQ (end.attempt, 1);
        }
        // Both ways of ending leave no partial file in staging.
        EXPECT_FALSE (staging().getChildFile (fileName + ".part").exists());
    }
}
