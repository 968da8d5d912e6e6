// Download throughput of the installer worker against curl, both fetching the same big signed
// installer from the local HTTPS test host. Prints both rates and their ratio.
// Run it with bench/run.sh installer (inside tests/support/run-isolated.sh, which trusts the
// run's test authority).
#include "services/DownloadVerification.h"
#include "services/Installer.h"
#include "tests/support/LocalDownloadHost.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// Passed to make-big-installer.sh as the installer's size.
constexpr int fileMiB = 512;
constexpr int runs = 5;
// The address the host serves the installer at, used by both curl and the worker.
const juce::String path = "/files/Big-Setup.exe";

// Starts the command with standard output and error captured. It reads all output, then waits up
// to ten minutes. The result is the exit code, or -1 when the process could not start.
int run (const juce::StringArray& command, juce::String* output = nullptr)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (600000);
    if (output != nullptr)
        *output = text;
    return (int) process.getExitCode();
}

// getMillisecondCounter is an unsigned 32-bit count, so the subtraction stays right even if the
// counter wraps between the two readings.
double seconds (juce::uint32 since)
{
    return (juce::Time::getMillisecondCounter() - since) / 1000.0;
}

// -f makes curl fail on an HTTP error. The output file is deleted after each run, so every run
// writes it anew. Failure gives -1.
double curlSeconds (const juce::String& url, const juce::File& out)
{
    const auto began = juce::Time::getMillisecondCounter();
    const int code = run ({ "curl", "-s", "-f", "-o", out.getFullPathName(), url });
    const auto took = seconds (began);
    out.deleteFile();
    return code == 0 ? took : -1.0;
}

/** Start to "done"; also gives the moment the transfer ended (stage "verifying"). */
double workerSeconds (testenv::LocalDownloadHost& host, const juce::File& file, const juce::String& digest,
                      const juce::File& destination, double& transferSeconds)
{
    dock::getDownloadsCacheDirectory().deleteRecursively(); // no reuse of the staged copy
    // Each run starts from an empty destination.
    destination.deleteRecursively();

    dock::Installer installer (host.downloadHost());
    // Given a revealer that does nothing.
    installer.setRevealer ([] (const juce::File&) {});
    dock::Installer::Request r;
    r.product = "bench";
    r.version = "1";
    r.url = host.url (path);
    // The digest and expected size come from the served file itself, so verification can pass.
    r.sha256 = digest;
    r.fileNameSource = "Big-Setup.exe";
    r.expectedSize = file.getSize();
    r.folder = destination;

    juce::String error;
    const auto began = juce::Time::getMillisecondCounter();
    if (! installer.start (r, error))
    {
        std::printf ("worker refused: %s\n", error.toRawUTF8());
        return -1.0;
    }

    // Noted the first time the predicate sees a stage at or past verifying. It therefore relies on
    // the stage values following the job's order.
    transferSeconds = -1.0;
    testenv::pumpMessagesUntil ([&] {
        const auto s = installer.getState();
        if (transferSeconds < 0 && s.stage >= dock::Installer::Stage::verifying)
            transferSeconds = seconds (began);
        return s.stage >= dock::Installer::Stage::done;
    }, 600000);
    // Measured even when the wait timed out; the stage check below rejects that case.
    const auto took = seconds (began);

    const auto end = installer.getState();
    // Any end other than done, a timeout included, gives -1.
    if (end.stage != dock::Installer::Stage::done)
    {
        std::printf ("worker ended as %s: %s\n", dock::stageName (end.stage).toRawUTF8(), end.message.toRawUTF8());
        return -1.0;
    }
    return took;
}

/** Notes when each log line of the worker arrives, to split a job into its stages. */
struct StageClock : juce::Logger
{
    // Installs itself as JUCE's current logger for its lifetime and removes itself when destroyed,
    // so only one should exist at a time.
    StageClock() { juce::Logger::setCurrentLogger (this); }
    ~StageClock() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& line) override
    {
        // The lock guards marks, since the log lines and the readings in main may come from
        // different threads.
        const juce::ScopedLock sl (lock);
        marks.push_back ({ juce::Time::getMillisecondCounterHiRes(), line });
    }
    void clear()
    {
        const juce::ScopedLock sl (lock);
        marks.clear();
    }
    /** Seconds between the first line ending with the first text and the next ending with the second. */
    double between (const juce::String& from, const juce::String& to) const
    {
        const juce::ScopedLock sl (lock);
        // Example: with lines at 1.0 s "…downloading: Downloading", 3.5 s "…verifying: Checking
        // the download", between("downloading: Downloading", "verifying: Checking the download")
        // gives 2.5. If either line is missing, it gives -1.
        double start = -1.0;
        for (const auto& [at, line] : marks)
        {
            if (start < 0 && line.contains (from))
                start = at;
            else if (start >= 0 && line.contains (to))
                return (at - start) / 1000.0;
        }
        return -1.0;
    }
    juce::CriticalSection lock;
    std::vector<std::pair<double, juce::String>> marks;
};

// Any run time at or below zero, a failed run's -1 included, prints as 0 MiB/s. For example, 512
// MiB in 2 s gives 256.
double mibPerSecond (juce::int64 bytes, double s) { return s > 0 ? bytes / 1048576.0 / s : 0.0; }
} // namespace

int main()
{
    // Done before JUCE starts, so the worker's folders lie inside the run's isolation.
    testenv::isolateUserFolders();
    juce::ScopedJuceInitialiser_GUI juce;

    testenv::TempFolder temp;
    const auto file = temp / "Big-Setup.exe";
    juce::String output;
    const auto script = juce::File (PLUGDOCK_SOURCE_DIR).getChildFile ("bench/make-big-installer.sh");
    if (run ({ "bash", script.getFullPathName(), file.getFullPathName(), juce::String (fileMiB) }, &output) != 0)
    {
        std::printf ("could not make the installer: %s\n", output.toRawUTF8());
        return 1;
    }

    // Digest, signature check and plain copy are timed on the main thread as reference points for
    // the worker's stages printed later.
    auto began = juce::Time::getMillisecondCounter();
    const auto digest = dock::fileSha256Hex (file);
    const auto digestSeconds = seconds (began);
    began = juce::Time::getMillisecondCounter();
    const auto signature = dock::verifyPublisherSignature (file, "VANTO GmbH");
    const auto signatureSeconds = seconds (began);

    began = juce::Time::getMillisecondCounter();
    file.copyFileTo (temp / "copy.exe");
    const auto copySeconds = seconds (began);
    (temp / "copy.exe").deleteFile();

    testenv::LocalDownloadHost host;
    if (! host.isRunning())
    {
        std::printf ("no host: %s\n", host.getStartError().toRawUTF8());
        return 1;
    }
    // From here the same file answers at path for every run.
    host.serveFile (path, file);

    const auto bytes = file.getSize();
    std::printf ("file: %.1f MiB; on the main thread: digest %.2f s, signature check %.2f s (%s), copy %.2f s\n",
                 bytes / 1048576.0, digestSeconds, signatureSeconds, signature.message.toRawUTF8(), copySeconds);

    StageClock clock;
    double bestCurl = 1e9, bestWorker = 1e9, bestTransfer = 1e9;
    std::vector<double> ratios; // per run, curl and worker one after the other
    for (int i = 0; i < runs; ++i)
    {
        // Alternate who goes first, so that neither always meets a warmer page cache.
        clock.clear();
        // Each starts at -1, so a run that fails prints its figures as negative.
        double c = -1.0, w = -1.0, transfer = -1.0;
        if (i % 2 == 0)
        {
            c = curlSeconds (host.url (path), temp / "curl.out");
            w = workerSeconds (host, file, digest, temp / "Downloads", transfer);
        }
        else
        {
            w = workerSeconds (host, file, digest, temp / "Downloads", transfer);
            c = curlSeconds (host.url (path), temp / "curl.out");
        }
        std::printf ("run %d: curl %.2f s (%.0f MiB/s), worker %.2f s to done (%.0f MiB/s), transfer %.2f s (%.0f MiB/s)\n",
                     i + 1, c, mibPerSecond (bytes, c), w, mibPerSecond (bytes, w), transfer, mibPerSecond (bytes, transfer));
        // The failing run's line is printed before the program exits with 1.
        if (c < 0 || w < 0)
            return 1;
        // Each stage time relies on these texts matching the worker's log lines. A missing line
        // prints -1.
        std::printf ("       worker stages: transfer %.2f s, size and digest %.2f s, signature and copy %.2f s\n",
                     clock.between ("downloading: Downloading", "verifying: Checking the download"),
                     clock.between ("verifying: Checking the download", "checking: Checking the signature"),
                     clock.between ("checking: Checking the signature", "done: "));
        // curl's time over the worker's, so a ratio above 1 means the worker was faster.
        ratios.push_back (c / w);
        bestCurl = juce::jmin (bestCurl, c);
        bestWorker = juce::jmin (bestWorker, w);
        bestTransfer = juce::jmin (bestTransfer, transfer);
    }

    std::printf ("best: curl %.0f MiB/s, worker start-to-done %.0f MiB/s, worker transfer only %.0f MiB/s\n",
                 mibPerSecond (bytes, bestCurl), mibPerSecond (bytes, bestWorker), mibPerSecond (bytes, bestTransfer));
    std::printf ("ratio worker/curl (start to done, best against best): %.2f\n", bestCurl / bestWorker);
    std::printf ("ratio worker/curl (transfer only): %.2f\n", bestCurl / bestTransfer);
    // With five runs, index 2 is the middle one. For an even count it would be the upper of the
    // middle two.
    std::sort (ratios.begin(), ratios.end());
    std::printf ("median of the per-run ratios (start to done): %.2f (goal 0.90 or more)\n", ratios[ratios.size() / 2]);
    return 0;
}
