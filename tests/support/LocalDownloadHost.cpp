/*
 * Runs an HTTPS test server as a separate process and drives it only through files in a fresh
 * per-instance folder: routes.json, rewritten in full on every route change, with bodies in their
 * own files; a port file the host writes once it is listening; and requests.log and host.log,
 * which tests read back. Outside Windows the host is a python3 script given the run's TLS folder;
 * on Windows a runner starts it when a start file appears in the spool and stops it on a stop
 * file. The constructor makes the folder and starts the host; the destructor stops it and removes
 * the folder.
 */
#include "tests/support/LocalDownloadHost.h"

namespace testenv
{
namespace
{
    constexpr int startTimeoutMs = 60000; // a Python start on a loaded machine can take over 15 s
    constexpr int stopTimeoutMs = 5000;
    // Address for unusedPort's listener, and the host name outside Windows.
    const char* const loopback = "127.0.0.1";

#if JUCE_WINDOWS
    // Under Wine a Windows program starts Windows programs only: the test runner starts the hosts
    // beside it (tests/windows/wine_download_hosts.py), each on request through a folder in this spool.
    const char* const spoolVariable = "PLUGDOCK_HOST_SPOOL";
    // Wine's check of the server certificate's name compares its DNS names only, never its address.
    const char* const hostName = "localhost";
#else
    const char* const hostName = loopback;

    juce::File hostScript()
    {
        return juce::File (PLUGDOCK_SOURCE_DIR).getChildFile ("tests/host/download_host.py");
    }
#endif

    juce::File newStateFolder()
    {
        // A name no other test process can pick at the same moment: two hosts sharing a folder
        // would share their routes and request logs.
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("plugdock-host-" + juce::Uuid().toString());
#if JUCE_WINDOWS
        // In the runner's spool, under a name never used before: the runner tells a new request
        // from an ended host by its folder.
        const auto spool = juce::SystemStats::getEnvironmentVariable (spoolVariable, {});
        if (spool.isNotEmpty())
            f = juce::File (spool).getChildFile ("plugdock-host-" + juce::Uuid().toString());
#endif
        // Made before launch so routes.json and body files can be written before the host reads
        // them.
        f.createDirectory();
        return f;
    }

    template <typename Condition>
    bool waitUntil (Condition condition, int timeoutMs)
    {
        // The condition is checked before the deadline, polling every 10 ms, so a condition
        // already true returns at once.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            juce::Thread::sleep (10);
        }
        return true;
    }
} // namespace

LocalDownloadHost::LocalDownloadHost()
    : folder (newStateFolder())
{
    start();
}

LocalDownloadHost::~LocalDownloadHost()
{
    stop();
    folder.deleteRecursively (false);
}

#if JUCE_WINDOWS
bool LocalDownloadHost::launch()
{
    if (juce::SystemStats::getEnvironmentVariable (spoolVariable, {}).isEmpty())
    {
        startError = juce::String (spoolVariable) + " is not set: run the tests through tests/windows/run_gtest_report.py";
        return false;
    }

    // Routes go out before the start file, so the host has its table from its first request.
    writeRoutes();
    return folder.getChildFile ("start").create().wasOk();
}

bool LocalDownloadHost::hostHasEnded() const
{
    return folder.getChildFile ("ended").exists();
}

void LocalDownloadHost::stop()
{
    // Only a host asked to start and not yet ended gets a stop file; the port is cleared after at
    // most 5 s either way.
    if (folder.getChildFile ("start").exists() && ! hostHasEnded())
    {
        folder.getChildFile ("stop").create();
        waitUntil ([this] { return hostHasEnded(); }, stopTimeoutMs);
    }
    port = 0;
}
#else
bool LocalDownloadHost::launch()
{
    const auto tlsDir = juce::SystemStats::getEnvironmentVariable ("PLUGDOCK_TEST_TLS_DIR", {});
    if (tlsDir.isEmpty())
    {
        startError = "PLUGDOCK_TEST_TLS_DIR is not set: run the tests through tests/support/run-isolated.sh";
        return false;
    }

    writeRoutes();
    // The folder argument tells the host where to find routes.json and where to write its port and
    // request log.
    const juce::StringArray command { "python3", hostScript().getFullPathName(),
                                      "--tls-dir", tlsDir,
                                      "--state-dir", folder.getFullPathName(),
                                      "--log", folder.getChildFile ("host.log").getFullPathName() };
    // With no stream flags none of the child's output is read; the host writes its own log through
    // --log.
    if (! process.start (command, 0))
    {
        startError = "could not start python3";
        return false;
    }
    return true;
}

bool LocalDownloadHost::hostHasEnded() const
{
    return ! process.isRunning();
}

void LocalDownloadHost::stop()
{
    if (process.isRunning())
    {
        // The process is killed outright, then given up to stopTimeoutMs to finish.
        process.kill();
        process.waitForProcessToFinish (stopTimeoutMs);
    }
    port = 0;
}
#endif

void LocalDownloadHost::start()
{
    if (! launch())
        return;

    const auto portFile = folder.getChildFile ("port");
    // Ending the wait when the host exits lets a crash show at once rather than after a full
    // minute; the port file is checked again because the wait can end either way.
    const auto listening = waitUntil ([&] { return portFile.existsAsFile() || hostHasEnded(); }, startTimeoutMs);
    if (! listening || ! portFile.existsAsFile())
    {
        startError = "the download host did not start: " + hostLog();
        stop();
        return;
    }
    // An empty or non-numeric port file reads as 0, which leaves isRunning false.
    port = portFile.loadFileAsString().trim().getIntValue();
}

bool LocalDownloadHost::isRunning() const
{
    return port > 0 && startError.isEmpty();
}

dock::DownloadHost LocalDownloadHost::downloadHost() const
{
    // This host answers at once unless a route says otherwise; only a busy machine makes it late,
    // and that must not read as a host that cannot be reached.
    constexpr int busyMachineTimeoutMs = 30000;
    // One generous value fills both timeouts.
    return { hostName, port, { busyMachineTimeoutMs, busyMachineTimeoutMs } };
}

juce::String LocalDownloadHost::url (const juce::String& path) const
{
    return downloadHost().httpsBase() + path;
}

juce::String LocalDownloadHost::plainUrl (const juce::String& path) const
{
    // The plain port comes from a file the host writes; when that file is missing or holds no
    // positive port, the answer is an empty string.
    const auto plainPort = folder.getChildFile ("plain-port").loadFileAsString().trim().getIntValue();
    if (plainPort <= 0)
        return {};
    return "http://" + juce::String (hostName) + ":" + juce::String (plainPort) + path;
}

void LocalDownloadHost::serve (const juce::String& path, Route route)
{
    // Replaces any earlier route for the path; the whole table is written out again.
    routes[path] = std::move (route);
    writeRoutes();
}

void LocalDownloadHost::serveText (const juce::String& path, const juce::String& text, const juce::String& contentType)
{
    serveBytes (path, utf8 (text), contentType);
}

void LocalDownloadHost::serveBytes (const juce::String& path, const juce::MemoryBlock& bytes, const juce::String& contentType)
{
    Route route;
    route.body = bytes;
    route.contentType = contentType;
    serve (path, std::move (route));
}

void LocalDownloadHost::serveFile (const juce::String& path, const juce::File& file, bool announceLength)
{
    Route route;
    route.file = file;
    route.announceLength = announceLength;
    serve (path, std::move (route));
}

void LocalDownloadHost::update (const juce::String& path, const std::function<void (Route&)>& change)
{
    // A missing path gets a default route first, so update can also create a route.
    change (routes[path]);
    writeRoutes();
}

void LocalDownloadHost::forget (const juce::String& path)
{
    routes.erase (path);
    writeRoutes();
}

void LocalDownloadHost::clearRoutes()
{
    routes.clear();
    writeRoutes();
}

juce::StringArray LocalDownloadHost::requestedPaths() const
{
    juce::StringArray lines;
    // One requested path per line in the order the host logged them; empty lines are dropped.
    lines.addLines (folder.getChildFile ("requests.log").loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

int LocalDownloadHost::requestCount (const juce::String& path) const
{
    int count = 0;
    for (auto& requested : requestedPaths())
        count += requested == path ? 1 : 0;
    return count;
}

void LocalDownloadHost::clearRequests()
{
    // The host opens the log afresh for every line it adds.
    folder.getChildFile ("requests.log").replaceWithText ({});
}

juce::String LocalDownloadHost::hostLog() const
{
    return folder.getChildFile ("host.log").loadFileAsString();
}

juce::var LocalDownloadHost::describe (const Route& route)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("status", route.status);
    object->setProperty ("contentType", route.contentType);
    object->setProperty ("announceLength", route.announceLength);
    object->setProperty ("delayMs", route.delayMs);
    object->setProperty ("trickleBytes", route.trickleBytes);
    object->setProperty ("trickleIntervalMs", route.trickleIntervalMs);
    object->setProperty ("silent", route.silent);

    // Values below zero are left out of the table.
    if (route.closeAfterBytes >= 0)
        object->setProperty ("closeAfterBytes", route.closeAfterBytes);

    if (route.stallAfterBytes >= 0)
        object->setProperty ("stallAfterBytes", route.stallAfterBytes);

    if (route.redirectTo.isNotEmpty())
        object->setProperty ("redirect", route.redirectTo);

    // A file takes precedence over an in-memory body; with neither, no bodyFile key is written.
    if (route.file != juce::File())
    {
        object->setProperty ("bodyFile", route.file.getFullPathName());
    }
    else if (route.body.getSize() > 0)
    {
        // A new file per change: the host never sees a body half written.
        auto bodyFile = folder.getChildFile ("body-" + juce::String (++bodyCounter) + ".bin");
        // The counter gives body-1.bin, body-2.bin and so on; earlier files stay until the
        // destructor removes the folder.
        bodyFile.replaceWithData (route.body.getData(), route.body.getSize());
        object->setProperty ("bodyFile", bodyFile.getFullPathName());
    }

    auto* headers = new juce::DynamicObject();
    for (auto& key : route.headers.getAllKeys())
        headers->setProperty (key, route.headers[key]);
    object->setProperty ("headers", juce::var (headers));

    return juce::var (object);
}

void LocalDownloadHost::writeRoutes()
{
    auto* table = new juce::DynamicObject();
    for (auto& [path, route] : routes)
        table->setProperty (path, describe (route));

    auto* root = new juce::DynamicObject();
    root->setProperty ("routes", juce::var (table));
    folder.getChildFile ("routes.json").replaceWithText (juce::JSON::toString (juce::var (root)));
}

LocalDownloadHost::Route LocalDownloadHost::redirect (const juce::String& target, int status)
{
    Route route;
    route.redirectTo = target;
    // Any status outside 300 to 399 becomes 302, so redirect (target, 200) answers 302.
    route.status = (status >= 300 && status < 400) ? status : 302;
    return route;
}

juce::MemoryBlock LocalDownloadHost::utf8 (const juce::String& text, bool byteOrderMark)
{
    juce::MemoryBlock block;
    if (byteOrderMark)
        block.append ("\xef\xbb\xbf", 3);
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return block;
}

juce::MemoryBlock LocalDownloadHost::utf16 (const juce::String& text, bool littleEndian, bool byteOrderMark)
{
    juce::MemoryOutputStream out;
    auto writeUnit = [&] (juce::uint16 unit) {
        if (littleEndian)
            out.writeShort ((short) unit);
        else
            out.writeShortBigEndian ((short) unit);
    };

    if (byteOrderMark)
        writeUnit (0xfeff);

    // Code points above the basic plane become surrogate pairs: U+1F600 gives v = 0xF600, then
    // 0xD83D and 0xDE00, each written in the chosen byte order like the byte order mark.
    for (auto c = text.getCharPointer(); ! c.isEmpty();)
    {
        const auto codePoint = (juce::uint32) c.getAndAdvance();
        if (codePoint < 0x10000)
        {
            writeUnit ((juce::uint16) codePoint);
        }
        else
        {
            const auto v = codePoint - 0x10000;
            writeUnit ((juce::uint16) (0xd800 + (v >> 10)));
            writeUnit ((juce::uint16) (0xdc00 + (v & 0x3ff)));
        }
    }
    return out.getMemoryBlock();
}

// The system picks a free port for the listener, which is closed at once, so the port is only
// known to be free at that moment; 1 is answered when no listener could be made.
int LocalDownloadHost::unusedPort()
{
    juce::StreamingSocket socket;
    if (! socket.createListener (0, loopback))
        return 1;
    const auto freePort = socket.getBoundPort();
    socket.close();
    return freePort;
}
} // namespace testenv
