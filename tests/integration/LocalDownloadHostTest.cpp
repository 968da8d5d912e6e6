/*
 * Starts a real local HTTPS host per test and drives it with JUCE URL streams, checking how it
 * serves routes, records requested paths, injects faults per path, encodes text and stops. The
 * `get` helper gathers status, headers and body in one `Answer`. A route is first registered with
 * `serveText`, `serveFile` or `serve`, and `update` then changes its response fields in place.
 */
#include "tests/support/LocalDownloadHost.h"

#include <gtest/gtest.h>

using testenv::LocalDownloadHost;

namespace
{
// What one request produced; `opened` stays false and `body` empty when no stream could be
// created.
struct Answer
{
    bool opened = false;
    int status = 0;
    juce::String body;
    juce::StringPairArray headers;
};

// Status and headers are written through pointers handed to the stream options. `redirects` caps
// how many redirects are followed before the stream gives up.
Answer get (const juce::String& address, int redirects = 5)
{
    Answer answer;
    auto stream = juce::URL (address).createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                              .withConnectionTimeoutMs (4000)
                                                              .withNumRedirectsToFollow (redirects)
                                                              .withStatusCode (&answer.status)
                                                              .withResponseHeaders (&answer.headers));
    // A refused connection or an exhausted redirect budget ends here, so callers see `opened ==
    // false` and an empty body.
    if (stream == nullptr)
        return answer;
    answer.opened = true;
    answer.body = stream->readEntireStreamAsString();
    return answer;
}
} // namespace

TEST (LocalDownloadHost, ServesRoutesOverTrustedHttpsAndRecordsRequests)
{
    LocalDownloadHost host;
    ASSERT_TRUE (host.isRunning()) << host.getStartError();
#if JUCE_WINDOWS
    // The expected host name differs by platform, so the advertised address must match what each
    // platform's client connects to.
    EXPECT_EQ (host.downloadHost().name, "localhost");
#else
    EXPECT_EQ (host.downloadHost().name, "127.0.0.1");
#endif
    EXPECT_EQ (host.downloadHost().port, host.getPort());

    host.serveText ("/a.json", "{\"x\": 1}", "application/json");
    const auto a = get (host.url ("/a.json?v=2"));
    EXPECT_TRUE (a.opened);
    EXPECT_EQ (a.status, 200);
    EXPECT_EQ (a.body, "{\"x\": 1}");
    EXPECT_EQ (a.headers["Content-Type"], "application/json");
    // The body `{"x": 1}` is 8 characters, so the announced length is 8.
    EXPECT_EQ (a.headers["Content-Length"], "8");

    const auto missing = get (host.url ("/missing"));
    EXPECT_EQ (missing.status, 404);

    // `update` changes the stored response for the route, so the next request to `/a.json` gets
    // status 500.
    host.update ("/a.json", [] (auto& r) { r.status = 500; });
    EXPECT_EQ (get (host.url ("/a.json")).status, 500);

    EXPECT_EQ (host.requestedPaths(), juce::StringArray ({ "/a.json?v=2", "/missing", "/a.json" }));
    // Requests are recorded with their query string, so `/a.json?v=2` counts separately and only
    // the third request matches exactly.
    EXPECT_EQ (host.requestCount ("/a.json"), 1);
    host.clearRequests();
    EXPECT_TRUE (host.requestedPaths().isEmpty());
}

TEST (LocalDownloadHost, FilesFromDiskWithOrWithoutLength)
{
    LocalDownloadHost host;
    ASSERT_TRUE (host.isRunning()) << host.getStartError();

    auto file = juce::File::createTempFile ("bin");
    juce::MemoryBlock bytes (300000);
    // A non-constant byte pattern, so a shifted or dropped chunk changes the comparison.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) (i * 7);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    host.serveFile ("/with", file);
    // Passing false omits the Content-Length header, so the client must read until the connection
    // closes.
    host.serveFile ("/without", file, false);
    for (auto path : { "/with", "/without" })
    {
        juce::MemoryBlock received;
        int status = 0;
        juce::StringPairArray headers;
        auto stream = juce::URL (host.url (path)).createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                                         .withStatusCode (&status)
                                                                         .withResponseHeaders (&headers));
        ASSERT_NE (stream, nullptr) << host.hostLog();
        stream->readIntoMemoryBlock (received);
        EXPECT_EQ (received, bytes) << path;
        // Content-Length is expected only for the route served with its length.
        EXPECT_EQ (headers.containsKey ("Content-Length"), juce::String (path) == "/with");
    }
    file.deleteFile();
}

TEST (LocalDownloadHost, FaultsPerPath)
{
    LocalDownloadHost host;
    ASSERT_TRUE (host.isRunning()) << host.getStartError();
    const auto body = juce::String::repeatedString ("0123456789", 100);

    host.serveText ("/slow", "late");
    host.update ("/slow", [] (auto& r) { r.delayMs = 300; });
    const auto before = juce::Time::getMillisecondCounter();
    EXPECT_EQ (get (host.url ("/slow")).body, "late");
    // The millisecond counter is unsigned, so the difference and the bound are compared as
    // unsigned values.
    EXPECT_GE (juce::Time::getMillisecondCounter() - before, 300u);

    // Dropped mid-body: the client sees less than the announced length (or no stream at all).
    host.serveText ("/cut", juce::String::repeatedString (body, 100));
    // The body is 100 × 1000 = 100000 characters; closing after 50000 bytes leaves at most 50000,
    // or none if the stream failed to open.
    host.update ("/cut", [] (auto& r) { r.closeAfterBytes = 50000; });
    const auto cut = get (host.url ("/cut"));
    EXPECT_LE (cut.body.length(), 50000);

    host.serveText ("/drip", "abcdef");
    // Two bytes every 20 ms delivers the six bytes in three pieces, and the full text must still
    // arrive intact.
    host.update ("/drip", [] (auto& r) { r.trickleBytes = 2; r.trickleIntervalMs = 20; });
    EXPECT_EQ (get (host.url ("/drip")).body, "abcdef");

    // A chain of three redirects is followed when three are allowed; four are not.
    host.serveText ("/end", "arrived");
    host.serve ("/r1", LocalDownloadHost::redirect ("/r2"));
    host.serve ("/r2", LocalDownloadHost::redirect ("/r3", 301));
    host.serve ("/r3", LocalDownloadHost::redirect (host.url ("/end"), 307));
    host.serve ("/r0", LocalDownloadHost::redirect ("/r1"));
    // From `/r1` the chain runs `/r2`, `/r3`, `/end`, which is three redirects; `/r0` adds one
    // more and exceeds the limit of 3.
    EXPECT_EQ (get (host.url ("/r1"), 3).body, "arrived");
    EXPECT_NE (get (host.url ("/r0"), 3).body, "arrived");
}

TEST (LocalDownloadHost, TextBodiesInOtherEncodings)
{
    const juce::String text (juce::CharPointer_UTF8 ("K\xc3\xa4\xf0\x9f\xa7\x80"));
    auto bytesOf = [] (const juce::MemoryBlock& block) {
        std::vector<int> v;
        for (size_t i = 0; i < block.getSize(); ++i)
            v.push_back ((juce::uint8) block[i]);
        return v;
    };
    // The first call passes true and expects two more bytes than the second, which passes false
    // twice. The exact byte lists make any change to the mark or the byte order show.
    EXPECT_EQ (bytesOf (LocalDownloadHost::utf16 (text, true)),
               std::vector<int> ({ 0xff, 0xfe, 0x4b, 0, 0xe4, 0, 0x3e, 0xd8, 0xc0, 0xdd }));
    EXPECT_EQ (bytesOf (LocalDownloadHost::utf16 (text, false, false)),
               std::vector<int> ({ 0, 0x4b, 0, 0xe4, 0xd8, 0x3e, 0xdd, 0xc0 }));
    EXPECT_EQ (bytesOf (LocalDownloadHost::utf8 ("a", true)), std::vector<int> ({ 0xef, 0xbb, 0xbf, 0x61 }));
}

TEST (LocalDownloadHost, UnusedPortRefusesAndStoppedHostIsGone)
{
    // `unusedPort` gives a port with no listener, so the connection is refused and no stream
    // opens.
    EXPECT_FALSE (get ("https://127.0.0.1:" + juce::String (LocalDownloadHost::unusedPort()) + "/x").opened);

    LocalDownloadHost host;
    ASSERT_TRUE (host.isRunning()) << host.getStartError();
    // The address is taken while the host runs, so the later request targets the same port after
    // `stop`.
    const auto address = host.url ("/x");
    host.stop();
    EXPECT_FALSE (host.isRunning());
    EXPECT_FALSE (get (address).opened);
}
