// A real HTTPS download host on 127.0.0.1 for tests: tests/host/download_host.py run as a child
// process, driven through files in a private folder. A Windows test program under Wine has the
// host started beside it by its runner (tests/windows/run_gtest_report.py), asked for through that
// folder, and reaches it as localhost.
//
// Use it inside tests/support/run-isolated.sh (which makes the run's certificate and has the
// system's trust bundle accept it; the host reads PLUGDOCK_TEST_TLS_DIR):
//
//     testenv::LocalDownloadHost host;
//     ASSERT_TRUE (host.isRunning()) << host.getStartError();
//
//     host.serveText ("/registry/v1/catalog.json", catalogJson, "application/json");
//     host.serveFile ("/files/big.exe", bigFile, false);               // no Content-Length
//     host.update ("/registry/v1/catalog.json", [] (auto& r) { r.status = 500; });
//     host.update ("/m/a.svg", [] (auto& r) { r.delayMs = 8000; });      // answers too late
//     host.update ("/files/big.exe", [] (auto& r) { r.stallAfterBytes = 65536; }); // then goes silent
//     host.serve ("/r1", LocalDownloadHost::redirect ("/r2"));
//
//     dock::ReleaseIndex client (host.downloadHost());                  // aim a service at it
//     ...
//     EXPECT_EQ (host.requestCount ("/registry/v1/catalog.json"), 1);
//     EXPECT_FALSE (host.requestedPaths().joinIntoString ("\n").contains ("%2F"));
//
// Paths are matched as they stand in the request line (percent-encoding included): first the
// whole path with its query, then the path without it; anything else answers 404. Every change
// of a route takes effect for the next request. The host stops with the object (or stop()), and
// on its own when the test process dies.
#pragma once

#include "services/JuceCore.h"
#include "services/DownloadHost.h"

#include <functional>
#include <map>

namespace testenv
{
class LocalDownloadHost
{
public:
    /** What one path answers, and how. */
    struct Route
    {
        int status = 200;
        juce::MemoryBlock body;            // the body, unless file is set
        juce::File file;                   // serve this file's bytes from disk (big files)
        juce::String contentType = "application/octet-stream";
        bool announceLength = true;        // false: no Content-Length, the body ends at close
        int closeAfterBytes = -1;          // >= 0: full length announced, connection dropped after this many bytes
        int stallAfterBytes = -1;          // >= 0: full length announced, then silence after this many bytes while the client stays
        int delayMs = 0;                   // wait before the status line
        int trickleBytes = 0;              // > 0: send the body in pieces this big ...
        int trickleIntervalMs = 0;         // ... with this pause after each
        juce::String redirectTo;           // answer with a redirect (302 unless status is 3xx) to this address or path
        bool silent = false;               // read the request, answer nothing, keep the connection open
        juce::StringPairArray headers;     // further response headers
    };

    /** Starts the host and waits until it listens; see isRunning. */
    LocalDownloadHost();
    ~LocalDownloadHost();

    bool isRunning() const;
    juce::String getStartError() const { return startError; }
    int getPort() const { return port; }

    /** The host as the services take it: 127.0.0.1 (localhost on Windows) with this port, and
        request time-outs long enough for a busy machine (a test of the shipped time-outs sets
        them back to dock::RequestTimeouts {}). */
    dock::DownloadHost downloadHost() const;

    /** The host's "https://" address + path. */
    juce::String url (const juce::String& path) const;

    /** The same host's plain "http://" address + path (its second, unencrypted port); empty
        when the host has none. */
    juce::String plainUrl (const juce::String& path) const;

    void serve (const juce::String& path, Route route);
    void serveText (const juce::String& path, const juce::String& text,
                    const juce::String& contentType = "text/plain; charset=utf-8");
    void serveBytes (const juce::String& path, const juce::MemoryBlock& bytes,
                     const juce::String& contentType = "application/octet-stream");
    void serveFile (const juce::String& path, const juce::File& file, bool announceLength = true);

    /** Changes the route of a path (a default 200 route with no body when there is none yet). */
    void update (const juce::String& path, const std::function<void (Route&)>& change);

    void forget (const juce::String& path);
    void clearRoutes();

    /** Every path requested so far, in order, as it stood in the request line. */
    juce::StringArray requestedPaths() const;
    int requestCount (const juce::String& path) const;
    void clearRequests();

    /** The host's own log (one line per answer), for failure messages. */
    juce::String hostLog() const;

    void stop();

    static Route redirect (const juce::String& target, int status = 302);

    /** Body helpers: text as UTF-8 (optionally with a byte-order mark) or as UTF-16. */
    static juce::MemoryBlock utf8 (const juce::String& text, bool byteOrderMark = false);
    static juce::MemoryBlock utf16 (const juce::String& text, bool littleEndian, bool byteOrderMark = true);

    /** A loopback port on which nothing listens (connections are refused). */
    static int unusedPort();

private:
    juce::File folder;
    juce::ChildProcess process;
    int port = 0;
    juce::String startError;
    std::map<juce::String, Route> routes;
    int bodyCounter = 0;

    void start();
    bool launch();
    bool hostHasEnded() const;
    void writeRoutes();
    juce::var describe (const Route& route);

    JUCE_DECLARE_NON_COPYABLE (LocalDownloadHost)
};
} // namespace testenv
