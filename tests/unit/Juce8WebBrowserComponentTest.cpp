// The front-end protocol of the JUCE 8 web-view stand-in, without a page: the page side is
// covered by the end-to-end test of the real program.
#include "juce/web_browser/WebBrowserComponent.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
using Browser = juce8::WebBrowserComponent;

// JUCE 8's resource roots: WebView2's on Windows, the custom scheme's on Linux.
#if JUCE_WINDOWS
const juce::String expectedRoot { "https://juce.backend/" };
// The other platform's root, used to check that it is neither taken as an own address nor mapped
// to a provider path.
const juce::String otherPlatformsRoot { "juce://juce.backend/" };
// The lower-case platform name the initialisation data must carry.
const juce::String expectedPlatformName { "windows" };
#else
const juce::String expectedRoot { "juce://juce.backend/" };
const juce::String otherPlatformsRoot { "https://juce.backend/" };
const juce::String expectedPlatformName { "linux" };
#endif

// Cuts the text between "initialisationData: " and the last ",\n  postMessage" out of the script
// and parses it as JSON. Any change to the script's spacing around those two markers breaks every
// test that uses this.
juce::var initialisationDataOf (const juce::String& script)
{
    const auto start = script.indexOf ("initialisationData: ") + juce::String ("initialisationData: ").length();
    const auto end = script.lastIndexOf (",\n  postMessage");
    return juce::JSON::fromString (script.substring (start, end));
}

// Builds the message the page sends for a call, with the parameter JSON inserted as given. For
// example, ("echo", "[]", 8) gives
// {"eventId":"__juce__invoke","payload":{"name":"echo","params":[],"resultId":8}}.
juce::String invokeMessage (const juce::String& name, const juce::String& paramsJson, int resultId)
{
    return R"({"eventId":"__juce__invoke","payload":{"name":")" + name + R"(","params":)" + paramsJson
           + R"(,"resultId":)" + juce::String (resultId) + "}}";
}
/** A browser with one function, "echo", that counts its calls, keeps the last arguments and
    answers their number. */
std::unique_ptr<Browser> echoBrowser (juce::Array<juce::var>& received, int& calls)
{
    // The function captures received and calls by reference, so both must outlive the browser
    // returned here.
    return std::make_unique<Browser> (Browser::Options{}
        .withNativeIntegrationEnabled (true)
        .withNativeFunction ("echo", [&] (const juce::Array<juce::var>& args, Browser::NativeFunctionCompletion done)
                             {
                                 ++calls;
                                 received = args;
                                 // Answers at once, before the native function returns, with the
                                 // number of arguments it was given.
                                 done (args.size());
                             }));
}
} // namespace

TEST (Juce8WebBrowserComponent, InvokeCallsTheNamedFunctionWithItsArguments)
{
    juce::Array<juce::var> received;
    int calls = 0;
    auto browser = echoBrowser (received, calls);

    // Params arrive as parsed JSON values, so the string stays a string and the object argument
    // keeps its member.
    browser->handleMessageFromPage (invokeMessage ("echo", R"([1, "two", {"three": 3}])", 7));
    ASSERT_EQ (calls, 1);
    ASSERT_EQ (received.size(), 3);
    EXPECT_EQ ((int) received[0], 1);
    EXPECT_EQ (received[1].toString(), "two");
    EXPECT_EQ ((int) received[2]["three"], 3);

    // Unknown names, other events and broken messages reach no function and answer nothing.
    for (const auto& message : { invokeMessage ("missing", "[]", 8),
                                 juce::String (R"({"eventId":"other","payload":{"name":"echo"}})"),
                                 juce::String ("not json"),
                                 juce::String (R"({"eventId":"__juce__invoke"})") })
        browser->handleMessageFromPage (message);

    // Still one call: none of those four messages reached echo.
    EXPECT_EQ (calls, 1);
}

TEST (Juce8WebBrowserComponent, CompletionFromAWorkerThreadIsDeliveredOnTheMessageThread)
{
    std::atomic<bool> delivered { false };
    std::thread worker;

    {
        Browser browser (Browser::Options{}
                             .withNativeIntegrationEnabled (true)
                             .withNativeFunction ("later", [&] (const juce::Array<juce::var>&, Browser::NativeFunctionCompletion done)
                                                  {
                                                      // The completion is copied into a worker, so it is
                                                      // called off the message thread after the native
                                                      // function has already returned.
                                                      worker = std::thread ([done] { done ("answer"); });
                                                  }));

        browser.handleMessageFromPage (invokeMessage ("later", "[]", 1));
        // Joining first means the completion has been issued before the message loop is pumped.
        worker.join();

        // The answer is queued for the message thread; running it with the browser alive must not crash.
        juce::MessageManager::callAsync ([&] { delivered = true; });
        // Messages run in the order they are posted, so once this flag is set the answer queued
        // before it has been handled while the browser was alive.
        EXPECT_TRUE (testenv::pumpMessagesUntil ([&] { return delivered.load(); }, 5000));
    }

    // A completion that arrives after the browser has gone is dropped.
    delivered = false;
    // Holds the completion past the browser's lifetime.
    Browser::NativeFunctionCompletion orphan;
    {
        Browser browser (Browser::Options{}
                             .withNativeIntegrationEnabled (true)
                             .withNativeFunction ("keep", [&] (const juce::Array<juce::var>&, Browser::NativeFunctionCompletion done)
                                                  { orphan = std::move (done); }));
        browser.handleMessageFromPage (invokeMessage ("keep", "[]", 2));
    }
    ASSERT_TRUE (orphan != nullptr);
    // Called from another thread after the browser is destroyed; the pump below must then run
    // without touching it.
    std::thread ([orphan] { orphan (1); }).join();
    juce::MessageManager::callAsync ([&] { delivered = true; });
    EXPECT_TRUE (testenv::pumpMessagesUntil ([&] { return delivered.load(); }, 5000));
}

TEST (Juce8WebBrowserComponent, CompletionScriptCarriesThePromiseIdAndResultAsJsonText)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("ok", false);
    // The error text holds a quote, a backslash and a closing script tag, which must survive both
    // layers of JSON encoding unchanged.
    object->setProperty ("error", "Quote \" and \\ and </script>");
    const auto script = Browser::buildCompletionScript (3, juce::var (object.release()));

    const juce::String prefix = R"(window.__JUCE__.backend.emitByBackend("__juce__complete", )";
    ASSERT_TRUE (script.startsWith (prefix)) << script;
    ASSERT_TRUE (script.endsWith (");"));

    // The argument is a JSON string whose content is the JSON payload the front-end library parses.
    const auto argument = script.substring (prefix.length(), script.length() - 2);
    // The first decode must give a string, and decoding that string gives the payload object with
    // promiseId and result.
    const auto payloadText = juce::JSON::fromString (argument);
    ASSERT_TRUE (payloadText.isString()) << argument;
    const auto payload = juce::JSON::fromString (payloadText.toString());
    EXPECT_EQ ((int) payload["promiseId"], 3);
    EXPECT_FALSE ((bool) payload["result"]["ok"]);
    EXPECT_EQ (payload["result"]["error"].toString(), "Quote \" and \\ and </script>");

    // A void result must still give a script whose payload parses, with its result void or
    // undefined.
    const auto voidAnswer = juce::JSON::fromString (juce::JSON::fromString (
        Browser::buildCompletionScript (4, {}).substring (prefix.length()).dropLastCharacters (2)).toString());
    EXPECT_TRUE (voidAnswer["result"].isVoid() || voidAnswer["result"].isUndefined());
}

TEST (Juce8WebBrowserComponent, InitialisationScriptListsTheRegisteredFunctions)
{
    Browser browser (Browser::Options{}
                         .withNativeIntegrationEnabled (true)
                         .withNativeFunction ("getPluginVersion", [] (const juce::Array<juce::var>&, Browser::NativeFunctionCompletion) {})
                         .withNativeFunction ("getUiSettings", [] (const juce::Array<juce::var>&, Browser::NativeFunctionCompletion) {}));

    // The argument becomes the body of postMessage, as the check two lines down shows.
    const auto script = browser.buildInitialisationScript ("send(message);");
    EXPECT_TRUE (script.startsWith ("window.__JUCE__ = {"));
    EXPECT_TRUE (script.contains ("postMessage: function (message) { send(message); }"));

    const auto data = initialisationDataOf (script);
    ASSERT_TRUE (data.isObject()) << script;
    const auto* functions = data["__juce__functions"].getArray();
    ASSERT_NE (functions, nullptr);
    EXPECT_TRUE (functions->contains ("getPluginVersion"));
    EXPECT_TRUE (functions->contains ("getUiSettings"));
    // Exactly two entries: the registered functions and nothing more.
    EXPECT_EQ (functions->size(), 2);
    // The global event list must be present as an array even though no event was registered.
    EXPECT_TRUE (data["__juce__registeredGlobalEventIds"].isArray());
}

TEST (Juce8WebBrowserComponent, InitialisationDataNamesThePlatformAsJuce8sFrontEndLibraryKnowsIt)
{
    // The library picks the resource root's address by this lower-case name (tests/page/backend-address).
    const auto data = initialisationDataOf (Browser().buildInitialisationScript ("send(message);"));
    // The platform is a one-element array holding the name.
    const auto* platform = data["__juce__platform"].getArray();
    ASSERT_NE (platform, nullptr);
    ASSERT_EQ (platform->size(), 1);
    EXPECT_EQ (platform->getFirst().toString(), expectedPlatformName);
}

TEST (Juce8WebBrowserComponent, ASecondFunctionUnderATakenNameLeavesTheFirstInPlace)
{
    juce::StringArray called;
    const auto options = Browser::Options{}
                             .withNativeIntegrationEnabled (true)
                             .withNativeFunction ("getState", [&] (const juce::Array<juce::var>&, Browser::NativeFunctionCompletion done)
                                                  {
                                                      called.add ("first");
                                                      done ("first");
                                                  })
                             .withNativeFunction ("getState", [&] (const juce::Array<juce::var>&, Browser::NativeFunctionCompletion done)
                                                  {
                                                      called.add ("second");
                                                      done ("second");
                                                  });

    // The second registration under "getState" is dropped by the options themselves, so one
    // function is stored and calls reach the first.
    EXPECT_EQ (options.getNativeFunctions().size(), (size_t) 1);

    Browser browser (options);
    browser.handleMessageFromPage (invokeMessage ("getState", "[]", 1));
    EXPECT_EQ (called, juce::StringArray ({ "first" }));
}

TEST (Juce8WebBrowserComponent, ResourceRequestsGoToTheProvider)
{
    juce::StringArray asked;
    // The provider records every path it is asked for and serves only "/".
    Browser browser (Browser::Options{}.withResourceProvider ([&] (const juce::String& path) -> std::optional<Browser::Resource>
                                                              {
                                                                  asked.add (path);
                                                                  if (path != "/")
                                                                      return std::nullopt;
                                                                  return Browser::Resource { { std::byte { 'x' } }, "text/plain" };
                                                              }));

    EXPECT_TRUE (browser.serveResourceForPath ("/").has_value());
    // The query string is handed to the provider unchanged, and a nullopt from the provider means
    // no resource.
    EXPECT_FALSE (browser.serveResourceForPath ("/a?b").has_value());
    EXPECT_EQ (asked, juce::StringArray ({ "/", "/a?b" }));
    EXPECT_EQ (Browser::getResourceProviderRoot(), expectedRoot);
    // A browser built without a provider serves nothing.
    EXPECT_FALSE (Browser().serveResourceForPath ("/").has_value());
}

TEST (Juce8WebBrowserComponent, OnlyThePagesOfTheResourceRootMayCallNativeFunctions)
{
    // The root itself and any path under it count as the browser's own pages.
    for (const auto& own : { expectedRoot, expectedRoot + "index.html?x=1" })
        EXPECT_TRUE (Browser::isResourceProviderAddress (own)) << own;

    // The root without its trailing slash, so a host match alone can be tested.
    const auto hostOnly = expectedRoot.dropLastCharacters (1);

    // Refused: empty and blank pages, the bare host without a slash, a longer host that only
    // begins with the root's host, the other platform's root, file and data addresses, and an
    // address that holds the root only in its query.
    for (const auto& other : { juce::String(), juce::String ("about:blank"), hostOnly, hostOnly + ".example.com/",
                               otherPlatformsRoot, juce::String ("file:///index.html"), juce::String ("data:text/html,x"),
                               "https://example.com/?" + expectedRoot })
        EXPECT_FALSE (Browser::isResourceProviderAddress (other)) << other;
}

TEST (Juce8WebBrowserComponent, RequestedAddressesBecomeTheProvidersPaths)
{
    const auto hostOnly = expectedRoot.dropLastCharacters (1);
    // Each row maps an address to the path the provider would be asked for. The root with or
    // without its trailing slash maps to "/", queries and percent escapes are kept as written, and
    // another host, a port, the other scheme or an empty address give no path.
    const std::pair<juce::String, std::optional<juce::String>> rows[] = {
        { expectedRoot, juce::String ("/") },
        { hostOnly, juce::String ("/") },
        { expectedRoot + "index.html?x=1", juce::String ("/index.html?x=1") },
        { expectedRoot + "mascots/a%2Fb.svg", juce::String ("/mascots/a%2Fb.svg") },
        { hostOnly + ".example.com/index.html", std::nullopt },
        { hostOnly + ":8080/index.html", std::nullopt },
        { otherPlatformsRoot + "index.html", std::nullopt },
        { "https://example.com/", std::nullopt },
        { {}, std::nullopt },
    };

    for (const auto& [address, expected] : rows)
        EXPECT_EQ (Browser::resourcePathOfAddress (address), expected) << address;
}

TEST (Juce8WebBrowserComponent, PageMessagesAreReadWithoutOverflowOrUnboundedNesting)
{
    juce::Array<juce::var> received;
    int calls = 0;
    auto browser = echoBrowser (received, calls);

    // As JSON.stringify writes numbers of 1e20 and more: digits beyond 64 bits.
    browser->handleMessageFromPage (invokeMessage ("echo", "[100000000000000000000, -123456789012345678901, 1e300, 9223372036854775807]", 1));
    ASSERT_EQ (calls, 1);
    ASSERT_EQ (received.size(), 4);
    // Values beyond 64 bits arrive as doubles, while the largest int64 stays int64.
    EXPECT_TRUE (received[0].equalsWithSameType (1e20)) << received[0].toString();
    EXPECT_TRUE (received[1].equalsWithSameType (-123456789012345678901.0)) << received[1].toString();
    EXPECT_TRUE (received[2].equalsWithSameType (1e300));
    EXPECT_TRUE (received[3].equalsWithSameType ((juce::int64) 9223372036854775807LL));

    // A result id of any size is held inside int: the call is made, and answered exactly once.
    browser->handleMessageFromPage (R"({"eventId":"__juce__invoke","payload":{"name":"echo","params":[],"resultId":1e300}})");
    browser->handleMessageFromPage (R"({"eventId":"__juce__invoke","payload":{"name":"echo","params":[],"resultId":"99999999999999999999"}})");
    // Two more calls, three in all: each oversized result id was accepted.
    EXPECT_EQ (calls, 3);

    // Numbers no double holds, and nesting no reader should follow, reach no function.
    const juce::String deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    // The overflowing exponents and the array 100000 levels deep must each be refused before any
    // function runs.
    for (const auto& message : { invokeMessage ("echo", "[1e99999999999999999999]", 4),
                                 invokeMessage ("echo", "[-1e400]", 5),
                                 invokeMessage ("echo", deep, 6) })
        browser->handleMessageFromPage (message);
    // The count is unchanged, so none of the three messages reached echo.
    EXPECT_EQ (calls, 3);
}
