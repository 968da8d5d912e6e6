// The catalogue client against a real HTTPS host on loopback (tests/support/LocalDownloadHost).
// Every request costs about a second here (curl loads the trust bundle per connection), so the
// catalogues are small and assets appear only where they are the subject.
#include "services/DataDirectory.h"
#include "services/HttpFetch.h"
#include "services/ReleaseIndex.h"
#include "tests/support/LocalDownloadHost.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using dock::ReleaseIndex;
using testenv::LocalDownloadHost;

namespace
{
// Tests ReleaseIndex, the catalogue client that refreshes on a worker thread and posts a Result
// back to the message thread. A refresh fetches the catalogue, then a release index for each
// product, then stores mascots and banners and writes the cache file. The fixture starts each test
// with no cache and no stored assets and points a fresh client at the loopback host.
// refreshAndWait queues a refresh and pumps messages until its callback has run. Each Result is
// checked as a triple. "Catalog updated" is a live success. "Catalog unavailable" means there is
// nothing to show. "Offline - showing last known state" means the fetch failed but a catalogue
// came from memory or the cache file.
const juce::String catalogPath = "/registry/v1/catalog.json";

// Callers pass ids already percent-encoded. indexPath ("zirpl%C3%B6n") is the route the client
// asks for when the id holds a UTF-8 "ö".
juce::String indexPath (const juce::String& id) { return "/registry/v1/products/" + id + ".json"; }

/** An SVG text of well over 200 characters that names its origin. */
juce::String svg (const juce::String& label)
{
    // Ten rects of 28 characters each give 280 characters before the label is added. That clears
    // the size floor a mascot or banner must pass, which the 150-character body in the mascot test
    // fails.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\"><!-- " + label + " --><title>" + label + "</title>"
         + juce::String::repeatedString ("<rect width=\"1\" height=\"1\"/>", 10) + "</svg>";
}

juce::String product (const juce::String& id, const juce::String& mascot = {}, const juce::String& module = {})
{
    // id, mascot and module are quoted with JSON::toString. An empty mascot or module gives "",
    // which the client treats as no asset.
    return "{\"id\": " + juce::JSON::toString (id) + ", \"name\": \"" + id.toUpperCase()
         + "\", \"mascot\": " + juce::JSON::toString (mascot) + ", \"mascotModule\": "
         + juce::JSON::toString (module) + "}";
}

juce::String notice (const juce::String& id, const juce::String& image)
{
    return "{\"id\": \"" + id + "\", \"image\": \"" + image + "\"}";
}

juce::String catalog (const juce::StringArray& products, const juce::StringArray& notices = {})
{
    // "notices" is always present, as an empty array when none are given. The banner test relies
    // on that to clear the folder.
    return "{\"products\": [" + products.joinIntoString (", ") + "], \"notices\": [" + notices.joinIntoString (", ")
         + "]}";
}

// One stable release with a Windows installer. Tests count it as releases.size() == 1.
const juce::String releaseIndex = R"({"releases": [{"version": "2.1.0", "channel": "stable",
    "artifacts": [{"kind": "installer", "platform": "windows", "url": "https://h/a.exe"}]}]})";

juce::File dataFolder() { return dock::getDataDirectory(); }

class CatalogClient : public ::testing::Test
{
protected:
    // Deleting these is required, not tidying. Several tests check that the cache file or a stored
    // asset does not exist afterwards.
    void SetUp() override
    {
        ASSERT_TRUE (host.isRunning()) << host.getStartError();
        dock::getRegistryCacheFile().deleteFile();
        dock::getMascotsDirectory().deleteRecursively();
        dock::getBannersDirectory().deleteRecursively();
        client = std::make_unique<ReleaseIndex> (host.downloadHost());
    }

    void TearDown() override { client.reset(); }

    /** A client aimed at a port where nothing listens. */
    void goOffline() { client = std::make_unique<ReleaseIndex> (dock::DownloadHost { "127.0.0.1", LocalDownloadHost::unusedPort() }); }

    // The callback records each Result and whether it ran on the message thread. A result from a
    // client already destroyed would show up here as an extra entry.
    void queueRefresh()
    {
        client->refresh ([this] (ReleaseIndex::Result r) {
            results.push_back (r);
            onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
        });
    }

    ReleaseIndex::Result refreshAndWait()
    {
        // The count taken before the call makes the wait end only on this refresh's result, not on
        // an earlier one.
        const auto before = results.size();
        queueRefresh();
        EXPECT_TRUE (testenv::pumpMessagesUntil ([&] { return results.size() > before; }, 60000)) << host.hostLog();
        // If no result came within 60 s, a default Result is returned after the failed
        // expectation, so callers still get a value.
        return results.empty() ? ReleaseIndex::Result {} : results.back();
    }

    /** A cache file as a successful refresh of this catalogue writes it. */
    void writeCacheFrom (const juce::String& catalogText)
    {
        // Only the catalogue route is served, so the index requests fail and the cache holds the
        // catalogue alone.
        host.serveText (catalogPath, catalogText);
        ASSERT_TRUE (refreshAndWait().ok);
        // Routes and the request log are cleared so later refreshes fail unless the test serves
        // again, and so request checks see only later traffic.
        host.clearRoutes();
        host.clearRequests();
    }

    LocalDownloadHost host;
    std::unique_ptr<ReleaseIndex> client;
    std::vector<ReleaseIndex::Result> results;
    std::vector<bool> onMessageThread;
};

void expectResult (const ReleaseIndex::Result& r, bool ok, bool offline, const juce::String& message)
{
    EXPECT_EQ (r.ok, ok);
    EXPECT_EQ (r.offline, offline);
    EXPECT_EQ (r.message, message);
}

// Ids come back in catalogue order, which the list comparisons rely on.
juce::StringArray productIds (const dock::CatalogSnapshot& snapshot)
{
    juce::StringArray ids;
    for (auto& p : snapshot.products)
        ids.add (p.id);
    return ids;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Outcomes

TEST_F (CatalogClient, FreshCatalogueIsSwappedInWithItsReleaseIndexes)
{
    host.serveText (catalogPath, catalog ({ product ("zirplon"), product ("murmel") }));
    host.serveText (indexPath ("zirplon"), releaseIndex);
    // The murmel index answers 500 with HTML. The refresh must still succeed, with no releases for
    // it.
    host.serveText (indexPath ("murmel"), "<html>Internal error</html>");
    host.update (indexPath ("murmel"), [] (auto& r) { r.status = 500; });

    expectResult (refreshAndWait(), true, false, "Catalog updated");

    const auto snapshot = client->getSnapshot();
    ASSERT_EQ (productIds (snapshot), juce::StringArray ({ "zirplon", "murmel" }));
    ASSERT_EQ (snapshot.products[0].releases.size(), 1u);
    EXPECT_EQ (snapshot.products[0].releases[0].version, "2.1.0");
    EXPECT_TRUE (snapshot.products[1].releases.empty()); // a failed index is no error
    EXPECT_TRUE (juce::Time::fromISO8601 (snapshot.fetchedAt).toMilliseconds() > 0) << snapshot.fetchedAt;
    // The catalogue is requested first, then one index per product, in catalogue order.
    EXPECT_EQ (host.requestedPaths(), juce::StringArray (catalogPath, indexPath ("zirplon"), indexPath ("murmel")));
}

// Every case uses a new client and starts with no cache file. A failure therefore has no fallback
// and reads as unavailable, not offline.
TEST_F (CatalogClient, UnusableCatalogueTakesTheFallBack)
{
    struct Case
    {
        const char* what;
        std::function<void (LocalDownloadHost&)> serve;
    };

    const auto valid = catalog ({ product ("zirplon") });
    const Case cases[] = {
        { "garbage", [] (auto& h) { h.serveText (catalogPath, "<html><body>Bad gateway</body></html>"); } },
        { "empty products", [] (auto& h) { h.serveText (catalogPath, R"({"products": [], "notices": []})"); } },
        { "no route (404)", [] (auto&) {} },
        { "empty body", [] (auto& h) { h.serveText (catalogPath, {}); } },
        { "body over the limit",
          [] (auto& h) {
              // The padding alone is documentMaxBytes long, so the whole body is over the limit
              // even though it is valid JSON.
              const auto pad = juce::String::repeatedString ("x", dock::requests::documentMaxBytes);
              h.serveText (catalogPath, "{\"products\": [{\"id\": \"zirplon\"}], \"pad\": \"" + pad + "\"}");
          } },
        { "cut mid-body",
          [valid] (auto& h) {
              // A valid catalogue followed by 200000 spaces, closed after 100000 bytes. The JSON
              // part arrives whole, so this shows that a cut connection fails by itself, even when
              // the text received parses.
              h.serveText (catalogPath, valid + juce::String::repeatedString (" ", 200000));
              h.update (catalogPath, [] (auto& r) { r.closeAfterBytes = 100000; });
          } },
        { "four redirects",
          [] (auto& h) {
              // The chain is catalogPath → /hop1 → /hop2 → /hop3 → /hop4, which is four redirects.
              // The /hop0 route is never reached. With the three-redirect test below, this puts
              // the limit at three.
              for (int i = 0; i < 4; ++i)
                  h.serve ("/hop" + juce::String (i), LocalDownloadHost::redirect ("/hop" + juce::String (i + 1)));
              h.serve (catalogPath, LocalDownloadHost::redirect ("/hop1"));
              h.serveText ("/hop4", catalog ({ product ("zirplon") }));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The routes are cleared each pass. The 404 case depends on it, since it serves nothing.
        host.clearRoutes();
        c.serve (host);
        // A fresh client per case, so no catalogue from a previous case is held in memory.
        client = std::make_unique<ReleaseIndex> (host.downloadHost());
        expectResult (refreshAndWait(), false, false, "Catalog unavailable");
        EXPECT_TRUE (client->getSnapshot().products.empty());
        EXPECT_FALSE (dock::getRegistryCacheFile().exists());
    }
}

TEST_F (CatalogClient, ThreeRedirectsAndAnErrorStatusStillDeliverTheDocument)
{
    host.serve (catalogPath, LocalDownloadHost::redirect ("/hop1"));
    host.serve ("/hop1", LocalDownloadHost::redirect ("/hop2", 301));
    // The last hop is an absolute URL, so both relative and absolute Location values are followed,
    // with 301 and 307 as well as the default status.
    host.serve ("/hop2", LocalDownloadHost::redirect (host.url ("/final"), 307));
    host.serveText ("/final", catalog ({ product ("zirplon") }));
    host.update ("/final", [] (auto& r) { r.status = 500; }); // the status is not looked at

    expectResult (refreshAndWait(), true, false, "Catalog updated");
    EXPECT_EQ (productIds (client->getSnapshot()), juce::StringArray ({ "zirplon" }));
}

// A redirect leads only to https: a catalogue or a mascot module sent on to plain HTTP (here the
// same host's unencrypted port, which would serve them) is not fetched, and counts as not there.
TEST_F (CatalogClient, RedirectsToPlainHttpAreNotFollowed)
{
    // The host must have a plain-HTTP port for this test to mean anything.
    ASSERT_TRUE (host.plainUrl ("/").isNotEmpty());
    const auto mascots = dock::getMascotsDirectory();
    host.serveText ("/plain/catalog.json", catalog ({ product ("zirplon") }));
    host.serve (catalogPath, LocalDownloadHost::redirect (host.plainUrl ("/plain/catalog.json")));
    expectResult (refreshAndWait(), false, false, "Catalog unavailable");

    // These are the same module bytes that a direct HTTPS fetch would store.
    host.serveText ("/plain/pose.mjs", "export function poseSvg() { return `" + svg ("module") + "`; }");
    host.serve ("/m/pose.mjs", LocalDownloadHost::redirect (host.plainUrl ("/plain/pose.mjs")));
    host.serveText ("/m/pose.svg", svg ("image"));
    host.serveText (catalogPath, catalog ({ product ("zirplon", host.url ("/m/pose.svg"), host.url ("/m/pose.mjs")) }));
    expectResult (refreshAndWait(), true, false, "Catalog updated");
    // The SVG is fetched directly over HTTPS and stored. Only the redirected module is dropped.
    EXPECT_TRUE (mascots.getChildFile ("zirplon.svg").existsAsFile());
    EXPECT_FALSE (mascots.getChildFile ("zirplon.mjs").exists());

    for (auto& path : host.requestedPaths())
        EXPECT_FALSE (path.startsWith ("/plain/")) << path;
}

// A host that trickles its answer just above any speed floor holds a request only until the
// request's deadline: the refresh then ends as any failed one does.
TEST_F (CatalogClient, TricklingHostMeetsTheRequestDeadline)
{
    auto text = catalog ({ product ("zirplon") });
    // The padding leaves the body 1000 bytes under the document limit, so only the deadline can
    // end the request, not the size check.
    text += juce::String::repeatedString (" ", dock::requests::documentMaxBytes - 1000 - text.length());
    host.serveText (catalogPath, text);
    host.update (catalogPath, [] (auto& r) { r.trickleBytes = 101; r.trickleIntervalMs = 1000; }); // about 43 minutes

    auto impatient = host.downloadHost();
    // A 3 s deadline, against the many minutes the full body would need at 101 bytes per second.
    impatient.timeouts.documentDeadlineMs = 3000;
    client = std::make_unique<ReleaseIndex> (impatient);
    expectResult (refreshAndWait(), false, false, "Catalog unavailable");
    // A single request shows the deadline ends the refresh without a retry.
    EXPECT_EQ (host.requestCount (catalogPath), 1);
}

TEST_F (CatalogClient, BodiesInUtf16OrWithByteOrderMarkAreRead)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock catalogBody, indexBody;
    };
    const auto text = catalog ({ product (juce::String (juce::CharPointer_UTF8 ("zirpl\xc3\xb6n"))) });
    const Case cases[] = {
        { "UTF-16 LE", LocalDownloadHost::utf16 (text, true), LocalDownloadHost::utf16 (releaseIndex, true) },
        { "UTF-16 BE", LocalDownloadHost::utf16 (text, false), LocalDownloadHost::utf16 (releaseIndex, false) },
        { "UTF-8 BOM", LocalDownloadHost::utf8 (text, true), LocalDownloadHost::utf8 (releaseIndex, true) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.serveBytes (catalogPath, c.catalogBody);
        // Same encoding for the index as for the catalogue. The address uses the UTF-8
        // percent-encoding of the id.
        host.serveBytes (indexPath ("zirpl%C3%B6n"), c.indexBody);
        expectResult (refreshAndWait(), true, false, "Catalog updated");
        const auto snapshot = client->getSnapshot();
        ASSERT_EQ (snapshot.products.size(), 1u);
        EXPECT_EQ (snapshot.products[0].id, juce::String (juce::CharPointer_UTF8 ("zirpl\xc3\xb6n")));
        EXPECT_EQ (snapshot.products[0].releases.size(), 1u);
    }
}

// A busy machine makes the test host late: that reads as a host out of reach only with the shipped
// time-outs, never with the ones the test host hands out.
TEST_F (CatalogClient, AnAnswerLaterThanTheShippedTimeOutIsUnavailableOnlyWithTheShippedTimeOuts)
{
    host.serveText (catalogPath, catalog ({ product ("zirplon") }));
    // The delay is 1.5 s past the shipped document time-out. The test host's own time-outs are
    // longer.
    host.update (catalogPath, [] (auto& r) { r.delayMs = dock::RequestTimeouts {}.documentMs + 1500; });

    auto shipped = host.downloadHost();
    // Resetting to a default RequestTimeouts restores the shipped values.
    shipped.timeouts = {};
    client = std::make_unique<ReleaseIndex> (shipped);
    expectResult (refreshAndWait(), false, false, "Catalog unavailable");

    client = std::make_unique<ReleaseIndex> (host.downloadHost());
    expectResult (refreshAndWait(), true, false, "Catalog updated");
    EXPECT_EQ (productIds (client->getSnapshot()), juce::StringArray ({ "zirplon" }));
}

TEST_F (CatalogClient, FirstStartWithoutNetworkAndWithoutCache)
{
    goOffline();
    expectResult (refreshAndWait(), false, false, "Catalog unavailable");
    EXPECT_TRUE (client->getSnapshot().products.empty());
    EXPECT_TRUE (client->getSnapshot().fetchedAt.isEmpty());
    // An unavailable refresh writes no cache file.
    EXPECT_FALSE (dock::getRegistryCacheFile().exists());
}

TEST_F (CatalogClient, StartWithoutNetworkLoadsTheCacheFile)
{
    writeCacheFrom (catalog ({ product ("zirplon"), product ("murmel") }));
    const auto cachedAt = client->getSnapshot().fetchedAt;

    // A new run: the window loads the cache once, then the page's refresh finds no network.
    goOffline();
    EXPECT_TRUE (client->loadRegistryCache());
    auto snapshot = client->getSnapshot();
    ASSERT_EQ (productIds (snapshot), juce::StringArray ({ "zirplon", "murmel" }));
    EXPECT_EQ (snapshot.fetchedAt, cachedAt);
    // Also because writeCacheFrom served no index routes.
    EXPECT_TRUE (snapshot.products[0].releases.empty()); // release indexes are never cached

    // Without the window's load, the fall-back loads it.
    goOffline();
    expectResult (refreshAndWait(), true, true, "Offline - showing last known state");
    EXPECT_EQ (productIds (client->getSnapshot()), juce::StringArray ({ "zirplon", "murmel" }));
    EXPECT_EQ (client->getSnapshot().fetchedAt, cachedAt);
}

TEST_F (CatalogClient, ProductsInMemoryAreKeptAndTheCacheIsNotReadAgain)
{
    host.serveText (catalogPath, catalog ({ product ("zirplon") }));
    host.serveText (indexPath ("zirplon"), releaseIndex);
    ASSERT_TRUE (refreshAndWait().ok);
    const auto before = client->getSnapshot();

    // The cache now names another catalogue; a failing refresh must not pick it up.
    dock::getRegistryCacheFile().replaceWithText (
        R"({"fetchedAt": "2020-01-01T00:00:00.000Z", "catalog": {"products": [{"id": "other"}]}})");
    const auto cacheText = dock::getRegistryCacheFile().loadFileAsString();
    host.serveText (catalogPath, "not json");

    // A catalogue already in memory wins over the file, and counts as offline, not unavailable.
    expectResult (refreshAndWait(), true, true, "Offline - showing last known state");
    const auto after = client->getSnapshot();
    ASSERT_EQ (productIds (after), juce::StringArray ({ "zirplon" }));
    EXPECT_EQ (after.fetchedAt, before.fetchedAt);
    // The release indexes fetched earlier survive the failed refresh.
    EXPECT_EQ (after.products[0].releases.size(), 1u);
    EXPECT_EQ (dock::getRegistryCacheFile().loadFileAsString(), cacheText);
}

TEST_F (CatalogClient, NamesBeyondTheBasicPlaneComeBackFromTheCache)
{
    const auto name = juce::String (juce::CharPointer_UTF8 ("\xf0\x9d\x90\x80 \xf0\x9f\xa7\x80"));
    // The name is passed through JSON::toString, so the characters outside the Basic Multilingual
    // Plane have to survive writing the cache and reading it back.
    writeCacheFrom ("{\"products\": [{\"id\": \"zirplon\", \"name\": " + juce::JSON::toString (name) + "}]}");
    ASSERT_EQ (client->getSnapshot().products[0].name, name);

    goOffline();
    ASSERT_TRUE (client->loadRegistryCache());
    ASSERT_EQ (productIds (client->getSnapshot()), juce::StringArray ({ "zirplon" }));
    EXPECT_EQ (client->getSnapshot().products[0].name, name);
}

TEST_F (CatalogClient, ACatalogueWithNumbersAtTheEndOfTheDoubleRangeLoadsAgainFromItsCache)
{
    // Anything the catalogue may hold that the reader accepts: the cache must keep it readable.
    for (const auto* number : { "1.7976931348623157e308", "-1.7976931348623157e308", "1.7976931348623155e308",
                                "-1.7976931348623156e308", "4.9e-324", "123456789012345678901234567890" })
    {
        SCOPED_TRACE (number);
        // A new client per number, since goOffline replaced the one used in the pass before.
        client = std::make_unique<ReleaseIndex> (host.downloadHost());
        writeCacheFrom (juce::String (R"({"products": [{"id": "zirplon", "name": "Zirplon", "rating": )") + number
                        + R"(}], "manager": {"version": "1.0.0", "size": )" + number + "}, \"extra\": [" + number + "]}");

        goOffline();
        ASSERT_TRUE (client->loadRegistryCache()) << dock::getRegistryCacheFile().loadFileAsString();
        EXPECT_EQ (productIds (client->getSnapshot()), juce::StringArray ({ "zirplon" }));
        // The refresh fallback must also read the same file.
        expectResult (refreshAndWait(), true, true, "Offline - showing last known state");
    }
}

TEST_F (CatalogClient, UnusableCacheFilesLoadNothing)
{
    // Both calls run with no file, since SetUp deleted it. Only the second result is checked.
    client->loadRegistryCache(); // nothing there yet
    EXPECT_FALSE (client->loadRegistryCache());

    // Unusable files in order: empty, cut-off JSON, an array at the top, no catalog, an empty
    // products list, a catalog given as a string, and a byte-order mark alone.
    const char* const unusable[] = {
        "",
        "{\"fetchedAt\": \"x\", \"catalog\": {\"products\": [",
        "[1, 2]",
        R"({"fetchedAt": "x"})",
        R"({"fetchedAt": "x", "catalog": {"products": []}})",
        R"({"fetchedAt": "x", "catalog": "{\"products\": [{\"id\": \"a\"}]}"})",
        "\xef\xbb\xbf",
    };
    for (auto text : unusable)
    {
        dock::getRegistryCacheFile().replaceWithText (text);
        EXPECT_FALSE (client->loadRegistryCache()) << text;
        EXPECT_TRUE (client->getSnapshot().products.empty());
    }

    dock::getRegistryCacheFile().deleteFile();
    // A directory where the cache file should be must also load nothing. It is removed afterwards,
    // so later tests can write the file.
    dock::getRegistryCacheFile().createDirectory();
    EXPECT_FALSE (client->loadRegistryCache());
    dock::getRegistryCacheFile().deleteRecursively();
}

// ---------------------------------------------------------------------------------------------
// The cache file

TEST_F (CatalogClient, CacheFileHoldsTheWholeDocumentInTheExactLayout)
{
    // "schema", "future" and the "mac" manager are members the client has no use for. The cache
    // keeps them anyway, since it holds the whole document.
    host.serveText (catalogPath, R"({"schema": 3, "products": [{"id": "zirplon", "future": {"list": [1, 2.5, true, null]}}],)"
                                 R"( "manager": {"windows": {"version": "1.1"}, "mac": {"version": "9"}}})");

    ASSERT_TRUE (refreshAndWait().ok);
    const auto fetchedAt = client->getSnapshot().fetchedAt;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (dock::getRegistryCacheFile().loadFileAsData (bytes));
    // The layout is two-space indents, CRLF line ends, members in document order, and fetchedAt
    // placed before the catalog.
    const auto expected = "{\r\n"
                          "  \"fetchedAt\": \"" + fetchedAt + "\",\r\n"
                          "  \"catalog\": {\r\n"
                          "    \"schema\": 3,\r\n"
                          "    \"products\": [\r\n"
                          "      {\r\n"
                          "        \"id\": \"zirplon\",\r\n"
                          "        \"future\": {\r\n"
                          "          \"list\": [\r\n"
                          "            1,\r\n"
                          "            2.5,\r\n"
                          "            true,\r\n"
                          "            null\r\n"
                          "          ]\r\n"
                          "        }\r\n"
                          "      }\r\n"
                          "    ],\r\n"
                          "    \"manager\": {\r\n"
                          "      \"windows\": {\r\n"
                          "        \"version\": \"1.1\"\r\n"
                          "      },\r\n"
                          "      \"mac\": {\r\n"
                          "        \"version\": \"9\"\r\n"
                          "      }\r\n"
                          "    }\r\n"
                          "  }\r\n"
                          "}";
    EXPECT_EQ (bytes.toString(), expected);
    // The byte count equals the UTF-8 length of the expected text, so nothing precedes or follows
    // it.
    EXPECT_EQ (bytes.getSize(), (size_t) expected.getNumBytesAsUTF8()); // no byte-order mark, nothing after

    // No temporary file is left beside it.
    EXPECT_EQ (dataFolder().findChildFiles (juce::File::findFiles, false, "*registry-cache*").size(), 1);
}

TEST_F (CatalogClient, FetchedAtIsTheLocalTimeInIsoFormWithMilliseconds)
{
    host.serveText (catalogPath, catalog ({ product ("zirplon") }));
    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (refreshAndWait().ok);
    const auto fetchedAt = client->getSnapshot().fetchedAt;

    // 2026-12-14T10:03:56.123Z or ...+01:00
    EXPECT_TRUE (fetchedAt.matchesWildcard ("????" "-??" "-??T??:??:??.???*", false)) << fetchedAt;
    // "2026-12-14T10:03:56.123" is 23 characters, so the tail is the zone: "Z" or a signed hh:mm
    // offset.
    const auto tail = fetchedAt.substring (23);
    EXPECT_TRUE (tail == "Z" || tail.matchesWildcard ("+??:??", false) || tail.matchesWildcard ("-??:??", false)) << fetchedAt;
    const auto when = juce::Time::fromISO8601 (fetchedAt).toMilliseconds();
    // One millisecond of slack, for the rounding of the stored milliseconds.
    EXPECT_GE (when, before - 1);
    EXPECT_LE (when, juce::Time::currentTimeMillis());
}

TEST_F (CatalogClient, FailedRefreshNeverWritesTheCacheFile)
{
    writeCacheFrom (catalog ({ product ("zirplon") }));
    const auto cacheFile = dock::getRegistryCacheFile();
    const auto text = cacheFile.loadFileAsString();
    // The modification time is moved back, so a rewrite shows even if it writes identical text.
    cacheFile.setLastModificationTime (juce::Time (2020, 0, 1, 0, 0));
    const auto stamp = cacheFile.getLastModificationTime();

    // products is not an array, so the catalogue is unusable. The one already in memory makes the
    // result offline.
    host.serveText (catalogPath, "{\"products\": 5}");
    expectResult (refreshAndWait(), true, true, "Offline - showing last known state");
    EXPECT_EQ (cacheFile.loadFileAsString(), text);
    EXPECT_EQ (cacheFile.getLastModificationTime(), stamp);
}

// ---------------------------------------------------------------------------------------------
// Mascots and banners

TEST_F (CatalogClient, MascotsAreStoredOnlyWhenTheyPassTheSizeTests)
{
    const auto mascots = dock::getMascotsDirectory();
    // An old image and module are planted for every id, and each bad source must leave them
    // unchanged.
    for (auto id : { "short", "big", "cut", "empty", "plain", "utf" })
    {
        mascots.getChildFile (juce::String (id) + ".svg").replaceWithText ("old " + juce::String (id));
        mascots.getChildFile (juce::String (id) + ".mjs").replaceWithText ("old module " + juce::String (id));
    }

    host.serveText ("/m/short.svg", juce::String::repeatedString ("x", 150));
    host.serveText ("/m/big.svg", svg ("big") + juce::String::repeatedString (" ", dock::requests::mascotMaxBytes));
    host.serveText ("/m/cut.svg", svg ("cut") + juce::String::repeatedString (" ", 100000));
    host.update ("/m/cut.svg", [] (auto& r) { r.closeAfterBytes = 50000; });
    // A UTF-16 LE image with non-ASCII and non-BMP characters in its label.
    host.serveBytes ("/m/utf.svg", LocalDownloadHost::utf16 (svg (juce::String (juce::CharPointer_UTF8 ("k\xc3\xa4se \xf0\x9f\xa7\x80"))), true));
    host.serveText ("/m/utf.mjs", "export function poseSvg() { return `" + svg ("module") + "`; }\r\n");

    host.serveText (catalogPath, catalog ({ product ("short", host.url ("/m/short.svg")),
                                            product ("big", host.url ("/m/big.svg")),
                                            product ("cut", host.url ("/m/cut.svg")),
                                            product ("empty"),
                                            product ("plain", "http://127.0.0.1:" + juce::String (host.getPort()) + "/m/plain.svg",
                                                     "file://" + mascots.getChildFile ("utf.mjs").getFullPathName()),
                                            product ("utf", host.url ("/m/utf.svg"), host.url ("/m/utf.mjs")) }));
    expectResult (refreshAndWait(), true, false, "Catalog updated");

    for (auto id : { "short", "big", "cut", "empty", "plain" })
    {
        EXPECT_EQ (mascots.getChildFile (juce::String (id) + ".svg").loadFileAsString(), "old " + juce::String (id)) << id;
        EXPECT_EQ (mascots.getChildFile (juce::String (id) + ".mjs").loadFileAsString(), "old module " + juce::String (id)) << id;
    }

    juce::MemoryBlock stored;
    mascots.getChildFile ("utf.svg").loadFileAsData (stored);
    // The UTF-16 image is stored re-encoded as UTF-8, without a mark.
    EXPECT_EQ (stored.toString(), svg (juce::String (juce::CharPointer_UTF8 ("k\xc3\xa4se \xf0\x9f\xa7\x80")))); // UTF-8, no mark
    EXPECT_EQ ((juce::uint8) stored[0], '<');
    // The module is stored exactly as received, trailing CRLF included.
    EXPECT_EQ (mascots.getChildFile ("utf.mjs").loadFileAsString(), "export function poseSvg() { return `" + svg ("module") + "`; }\r\n");

    // Empty, plain-http and file addresses were never asked for.
    for (auto& path : host.requestedPaths())
        EXPECT_FALSE (path.startsWith ("/m/plain") || path.startsWith ("/m/empty")) << path;
}

TEST_F (CatalogClient, BannersFollowTheirAgeAndTheNoticeList)
{
    const auto banners = dock::getBannersDirectory();
    const auto now = juce::Time::getCurrentTime();
    auto plant = [&] (const juce::String& name, double hoursOld) {
        auto f = banners.getChildFile (name);
        f.replaceWithText ("old " + name);
        f.setLastModificationTime (now - juce::RelativeTime::hours (hoursOld));
    };
    plant ("young.svg", 5.0);
    plant ("old.svg", 6.0);
    plant ("stays.svg", 7.0);
    plant ("gone.svg", 1.0);
    banners.getChildFile ("notes.txt").replaceWithText ("not a banner");

    // "stays" has no route here; it gets a body too short to pass the size check.
    for (auto id : { "young", "old", "missing" })
        host.serveText ("/b/" + juce::String (id) + ".svg", svg ("new " + juce::String (id)));
    host.serveText ("/b/stays.svg", "too short");

    auto noticeFor = [&] (const char* id) { return notice (id, host.url ("/b/" + juce::String (id) + ".svg")); };
    host.serveText (catalogPath, catalog ({ product ("zirplon") },
                                          { noticeFor ("young"), noticeFor ("old"), noticeFor ("missing"), noticeFor ("stays") }));
    expectResult (refreshAndWait(), true, false, "Catalog updated");

    // The 5-hour-old banner is kept without a request, while the 6-hour-old one is fetched again.
    EXPECT_EQ (banners.getChildFile ("young.svg").loadFileAsString(), "old young.svg");
    EXPECT_EQ (host.requestCount ("/b/young.svg"), 0);
    EXPECT_EQ (banners.getChildFile ("old.svg").loadFileAsString(), svg ("new old"));
    EXPECT_EQ (banners.getChildFile ("missing.svg").loadFileAsString(), svg ("new missing"));
    EXPECT_EQ (banners.getChildFile ("stays.svg").loadFileAsString(), "old stays.svg"); // failed download keeps it
    // gone.svg is deleted despite being only 1 hour old, because no notice names it.
    EXPECT_FALSE (banners.getChildFile ("gone.svg").exists());                          // its notice left
    EXPECT_TRUE (banners.getChildFile ("notes.txt").exists());                          // not a banner

    // A failed refresh deletes nothing; a catalogue without notices clears the folder.
    host.serveText (catalogPath, "{}");
    expectResult (refreshAndWait(), true, true, "Offline - showing last known state");
    // After the failed refresh the four banners from the notices are still there: young, old,
    // missing and stays.
    EXPECT_EQ (banners.findChildFiles (juce::File::findFiles, false, "*.svg").size(), 4);

    host.serveText (catalogPath, catalog ({ product ("zirplon") }));
    ASSERT_TRUE (refreshAndWait().ok);
    // A successful catalogue with an empty notice list removes every stored banner.
    EXPECT_EQ (banners.findChildFiles (juce::File::findFiles, false, "*.svg").size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Hostile product ids

TEST_F (CatalogClient, UnsafeProductIdsNameNoFileAndNoAddress)
{
    // Unsafe ids: path traversal, separators, a leading dot, a space, query and fragment
    // characters, a device name and a backslash.
    const juce::StringArray unsafe { "../../x", "a/b", "..", ".hidden", "a b", "q?x=1", "h#x", "con", "a\\b" };
    const juce::String unicodeId (juce::CharPointer_UTF8 ("zirpl\xc3\xb6n"));

    juce::StringArray products;
    for (auto& id : unsafe)
        products.add (product (id, host.url ("/m/any.svg"), host.url ("/m/any.mjs")));
    products.add (product (unicodeId, host.url ("/m/any.svg"), host.url ("/m/any.mjs")));
    host.serveText ("/m/any.svg", svg ("any"));
    host.serveText ("/m/any.mjs", svg ("module"));
    host.serveText (catalogPath, catalog (products));
    host.serveText (indexPath ("zirpl%C3%B6n"), releaseIndex);

    expectResult (refreshAndWait(), true, false, "Catalog updated");

    // Every product is in the catalogue, but only the safe one has files or an index request.
    const auto snapshot = client->getSnapshot();
    // Unsafe ids are still listed as products. They only get no files and no index request.
    ASSERT_EQ (snapshot.products.size(), (size_t) unsafe.size() + 1);
    EXPECT_EQ (snapshot.products.back().releases.size(), 1u);

    juce::StringArray names;
    // The listing is recursive, so a file written under a subfolder, as "a/b" might produce, would
    // show up.
    for (auto& f : dock::getMascotsDirectory().findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        names.add (f.getRelativePathFrom (dock::getMascotsDirectory()));
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray (unicodeId + ".mjs", unicodeId + ".svg"));

    // These are the places a traversing or separated id would have written to.
    EXPECT_FALSE (dataFolder().getParentDirectory().getChildFile ("x.svg").exists());
    EXPECT_FALSE (dataFolder().getChildFile ("x.svg").exists());
    EXPECT_FALSE (dataFolder().getChildFile ("mascots/a").exists());

    juce::StringArray indexRequests;
    for (auto& path : host.requestedPaths())
        if (path.startsWith ("/registry/v1/products/"))
            indexRequests.add (path);
    EXPECT_EQ (indexRequests, juce::StringArray ({ indexPath ("zirpl%C3%B6n") }));
}

TEST (CatalogAddresses, ReleaseIndexAddressEncodesSafeIdsAndRefusesOthers)
{
    // Port 0 leaves the port out of the URL, while 8443 appears in it.
    const dock::DownloadHost shipped { "downloads.example.com", 0 };
    EXPECT_EQ (dock::catalogAddress (shipped), "https://downloads.example.com/registry/v1/catalog.json");
    EXPECT_EQ (dock::releaseIndexAddress (shipped, "spring-sale_2.1"),
               std::optional<juce::String> ("https://downloads.example.com/registry/v1/products/spring-sale_2.1.json"));
    EXPECT_EQ (dock::releaseIndexAddress ({ "127.0.0.1", 8443 }, juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9"))),
               std::optional<juce::String> ("https://127.0.0.1:8443/registry/v1/products/%C3%A9t%C3%A9.json"));
    // Refused ids: empty, slash, query, fragment, percent, a leading dot, and a device name.
    for (auto id : { "", "../x", "a/b", "a?b", "a#b", "a%2Fb", ".x", "NUL" })
        EXPECT_FALSE (dock::releaseIndexAddress (shipped, id).has_value()) << id;
}

TEST (CatalogAddresses, BodiesBecomeText)
{
    // textFromBody picks the encoding from a byte-order mark, and otherwise reads the bytes as
    // UTF-8.
    auto decode = [] (const juce::MemoryBlock& b) { return dock::textFromBody (b.getData(), b.getSize()); };
    const juce::String text (juce::CharPointer_UTF8 ("K\xc3\xa4se \xf0\x9f\xa7\x80 ok"));
    EXPECT_EQ (decode (LocalDownloadHost::utf16 (text, true)), text);
    EXPECT_EQ (decode (LocalDownloadHost::utf16 (text, false)), text);
    EXPECT_EQ (decode (LocalDownloadHost::utf8 (text, true)), text);
    EXPECT_EQ (decode (LocalDownloadHost::utf8 (text)), text);
    EXPECT_EQ (dock::textFromBody ("", 0), "");
    // A UTF-8 mark with nothing after it decodes to an empty string.
    EXPECT_EQ (dock::textFromBody ("\xef\xbb\xbf", 3), "");

    juce::MemoryBlock lone;
    lone.append ("\xff\xfe\x3e\xd8\x41\x00", 6); // a high surrogate without its partner, then "A"
    // The unpaired surrogate becomes U+FFFD, and decoding goes on with the next unit.
    EXPECT_EQ (decode (lone), juce::String::charToString (0xfffd) + "A");
}

TEST (CatalogFolders, CacheFileAndAssetFoldersLieInTheDataFolder)
{
    const auto data = dock::getDataDirectory();
    EXPECT_EQ (dock::getRegistryCacheFile(), data.getChildFile ("registry-cache.json"));
    // The mascot folder is removed first, so the check below shows the getter creates it.
    data.getChildFile ("mascots").deleteRecursively();
    EXPECT_EQ (dock::getMascotsDirectory(), data.getChildFile ("mascots"));
    EXPECT_TRUE (data.getChildFile ("mascots").isDirectory());
    EXPECT_EQ (dock::getBannersDirectory(), data.getChildFile ("banners"));
    EXPECT_TRUE (data.getChildFile ("banners").isDirectory());
}

// ---------------------------------------------------------------------------------------------
// Threads and lifetime

TEST_F (CatalogClient, CallbacksArriveOnTheMessageThreadInQueueOrder)
{
    host.serveText (catalogPath, catalog ({ product ("zirplon") }));
    queueRefresh();
    // The first client is destroyed before any message is pumped, so its result must never reach
    // results.
    goOffline(); // the first client goes: its callback never comes
    EXPECT_TRUE (results.empty());

    client = std::make_unique<ReleaseIndex> (host.downloadHost());
    host.serveText (catalogPath, catalog ({ product ("zirplon") }));
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        client->refresh ([&order, i] (ReleaseIndex::Result r) {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            EXPECT_TRUE (r.ok);
            order.push_back (i);
        });
    // The three callbacks from the same client run on the message thread in the order the
    // refreshes were queued.
    EXPECT_TRUE (testenv::pumpMessagesUntil ([&] { return order.size() == 3; }, 60000));
    EXPECT_EQ (order, std::vector<int> ({ 0, 1, 2 }));
    // The three callbacks do not write to results, so an entry here could only come from the
    // destroyed first client.
    EXPECT_TRUE (results.empty());
}

TEST_F (CatalogClient, WorkerThreadIsNamedAndEndsWithTheClient)
{
    auto workersNamed = [] (const juce::String& name) {
        int count = 0;
        for (auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            count += task.getChildFile ("comm").loadFileAsString().trim() == name ? 1 : 0;
        return count;
    };
    // The thread names itself once it runs, which may be a moment after construction.
    EXPECT_TRUE (testenv::pumpMessagesUntil ([&] { return workersNamed ("vanto-registry") == 1; }, 5000));
    // The named thread must be gone once the client is destroyed.
    client.reset();
    EXPECT_TRUE (testenv::pumpMessagesUntil ([&] { return workersNamed ("vanto-registry") == 0; }, 5000));
}

TEST_F (CatalogClient, ResultPostedBeforeTheClientWentIsDropped)
{
    host.serveText (catalogPath, catalog ({ product ("zirplon") }));
    queueRefresh();

    // Let the job finish without running the message loop, so its result waits in the queue.
    const auto cacheFile = dock::getRegistryCacheFile();
    // Waits without pumping messages until the cache file exists. The job has then finished its
    // write, and its result is queued but not delivered.
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (! cacheFile.existsAsFile() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);
    ASSERT_TRUE (cacheFile.existsAsFile());
    // The extra 200 ms gives the job time to post its result after the write.
    juce::Thread::sleep (200);

    client.reset();
    // Pumping for 300 ms gives a queued result every chance to arrive.
    testenv::pumpMessagesUntil ([] { return false; }, 300);
    EXPECT_TRUE (results.empty());
}

// Slow by nature: the host answers later than the shipped connection time-out.
TEST_F (CatalogClient, DestroyingTheClientDuringASlowRefreshReturnsInTimeAndDeliversNothing)
{
    auto shipped = host.downloadHost();
    // The shipped time-outs are shorter than the 20 s delay, and they bound how long the
    // destructor waits.
    shipped.timeouts = {};
    client = std::make_unique<ReleaseIndex> (shipped);
    host.serveText (catalogPath, catalog ({ product ("zirplon") }));
    host.update (catalogPath, [] (auto& r) { r.delayMs = 20000; });
    queueRefresh();
    // The second refresh queues behind the first, which is still waiting on the delayed host.
    queueRefresh();
    // The client is destroyed only after the first request has reached the host.
    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return host.requestCount (catalogPath) == 1; }, 10000));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    client.reset();
    const auto destructorMs = juce::Time::getMillisecondCounterHiRes() - before;
    EXPECT_LT (destructorMs, 10500.0 + 1000.0); // both 5 s waits and the thread's 0.5 s, with slack

    testenv::pumpMessagesUntil ([] { return false; }, 500);
    EXPECT_TRUE (results.empty());
    // One request means the second queued refresh never started.
    EXPECT_EQ (host.requestCount (catalogPath), 1); // the queued second refresh never ran
    EXPECT_FALSE (dock::getRegistryCacheFile().exists());
}

// A body that keeps trickling (about 15 s of it): destroying the client ends the running request
// at once, and the job then neither writes nor posts anything.
TEST_F (CatalogClient, DestroyingTheClientDuringATricklingRefreshEndsItsJobAtOnce)
{
    auto text = catalog ({ product ("zirplon") });
    // The body is padded to 3000 bytes. At 200 bytes per second that takes about 15 s.
    text += juce::String::repeatedString (" ", 3000 - text.length());
    host.serveText (catalogPath, text);
    host.update (catalogPath, [] (auto& r) { r.trickleBytes = 200; r.trickleIntervalMs = 1000; });
    queueRefresh();
    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return host.requestCount (catalogPath) == 1; }, 10000));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    client.reset();
    const auto destructorMs = juce::Time::getMillisecondCounterHiRes() - before;
    // The destructor must return before destructionWaitMs, which shows the running request was
    // stopped and not waited out.
    EXPECT_LT (destructorMs, (double) dock::catalogTiming::destructionWaitMs); // the job did not need its wait

    testenv::pumpMessagesUntil ([] { return false; }, 300);
    EXPECT_TRUE (results.empty());
    EXPECT_FALSE (dock::getRegistryCacheFile().exists());
    // No index was requested, so the job stopped right after its catalogue request.
    EXPECT_EQ (host.requestCount (indexPath ("zirplon")), 0);
}
