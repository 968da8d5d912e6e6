// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h): the options and JUCE 8's front-end
// protocol; the platform back ends are linux/NativePlatform.cpp and windows/NativePlatform.cpp.
#include "juce/web_browser/WebBrowserComponent.h"

#include "services/JsonDocument.h"

namespace juce8
{
using namespace juce; // written as JUCE's own code is, with JUCE's names unqualified

namespace
{
const Identifier invokeEventId { "__juce__invoke" };
const Identifier completeEventId { "__juce__complete" };

// JUCE 8's name of the platform: the front-end library picks the resource root's address by it.
// The root is WebView2's virtual host on Windows, the custom scheme WebKitGTK registers on Linux.
#if JUCE_WINDOWS
const char* const platformName = "windows";
const char* const resourceRoot = "https://juce.backend/";
#else
const char* const platformName = "linux";
const char* const resourceRoot = "juce://juce.backend/";
#endif
} // namespace

//==============================================================================
WebBrowserComponent::Options WebBrowserComponent::Options::withNativeFunction (const Identifier& name,
                                                                               NativeFunction function) const
{
    jassert (nativeFunctions.count (name) == 0);

    auto copy = *this;
    copy.nativeFunctions.emplace (name, std::move (function));
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withResourceProvider (ResourceProvider provider) const
{
    return with (&Options::resourceProvider, std::move (provider));
}

//==============================================================================
WebBrowserComponent::WebBrowserComponent()
    : WebBrowserComponent (Options{})
{
}

WebBrowserComponent::WebBrowserComponent (const Options& optionsIn)
    : options (optionsIn)
{
    setOpaque (false);
    platform = createPlatform (*this);
}

WebBrowserComponent::~WebBrowserComponent()
{
    platform.reset();
}

void WebBrowserComponent::goToURL (const String& url, const StringArray*, const MemoryBlock*)
{
    platform->load (url);
}

void WebBrowserComponent::evaluateJavascript (const String& script)
{
    JUCE_ASSERT_MESSAGE_THREAD
    platform->evaluate (script);
}

void WebBrowserComponent::resized()
{
    platform->setBounds (getLocalBounds());
}

//==============================================================================
void WebBrowserComponent::handleMessageFromPage (const String& messageJson)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The page is outside input: read with the guarded reader (bounded nesting, no overflow on
    // long or huge numbers), never with juce's own.
    const auto message = dock::parseJsonDocument (messageJson);

    if (message.getProperty ("eventId", {}).toString() == invokeEventId.toString())
        invokeNativeFunction (message.getProperty ("payload", {}));

    // JUCE 8 hands other events to listeners registered with withEventListener; none are used here.
}

void WebBrowserComponent::invokeNativeFunction (const var& payload)
{
    const auto name = payload.getProperty ("name", {}).toString();
    const auto& functions = options.getNativeFunctions();

    // An unknown name is never answered, as in JUCE 8: the page's promise stays pending.
    if (name.isEmpty())
        return;

    const auto found = functions.find (Identifier (name));

    if (found == functions.end() || ! found->second)
        return;

    Array<var> arguments;

    if (const auto* params = payload.getProperty ("params", {}).getArray())
        arguments = *params;

    const auto resultId = dock::json::integer (payload, "resultId", -1);
    found->second (arguments, makeCompletion (resultId));
}

WebBrowserComponent::NativeFunctionCompletion WebBrowserComponent::makeCompletion (int resultId)
{
    WeakReference<WebBrowserComponent> weakThis (this);

    return [weakThis, resultId] (var result)
    {
        auto deliver = [weakThis, resultId, result]
        {
            if (auto* browser = weakThis.get())
                browser->evaluateJavascript (buildCompletionScript (resultId, result));
        };

        // Completions may come from worker threads; the page is only touched on the message thread.
        if (MessageManager::getInstance()->isThisTheMessageThread())
            deliver();
        else
            MessageManager::callAsync (std::move (deliver));
    };
}

String WebBrowserComponent::buildCompletionScript (int resultId, const var& result)
{
    auto payload = std::make_unique<DynamicObject>();
    payload->setProperty ("promiseId", resultId);
    payload->setProperty ("result", result);
    return buildEmitScript (completeEventId, var (payload.release()));
}

String WebBrowserComponent::buildEmitScript (const Identifier& eventId, const var& object)
{
    // The front-end library parses the payload itself: it travels as a JSON text inside a string.
    return "window.__JUCE__.backend.emitByBackend(" + JSON::toString (eventId.toString())
           + ", " + JSON::toString (dock::jsonText (object, true)) + ");";
}

String WebBrowserComponent::buildInitialisationScript (const String& postMessageBody) const
{
    Array<var> functionNames;

    for (const auto& entry : options.getNativeFunctions())
        functionNames.add (entry.first.toString());

    auto data = std::make_unique<DynamicObject>();
    data->setProperty ("__juce__platform", Array<var> { var (platformName) });
    data->setProperty ("__juce__functions", functionNames);
    data->setProperty ("__juce__registeredGlobalEventIds", Array<var>());
    data->setProperty ("__juce__sliders", Array<var>());
    data->setProperty ("__juce__toggles", Array<var>());
    data->setProperty ("__juce__comboBoxes", Array<var>());

    return "window.__JUCE__ = {\n"
           "  initialisationData: " + JSON::toString (var (data.release()), true) + ",\n"
           "  postMessage: function (message) { " + postMessageBody + " }\n"
           "};\n";
}

String WebBrowserComponent::getResourceProviderRoot()
{
    return resourceRoot;
}

bool WebBrowserComponent::isResourceProviderAddress (const String& url)
{
    return url.startsWith (getResourceProviderRoot());
}

std::optional<String> WebBrowserComponent::resourcePathOfAddress (const String& url)
{
    const auto host = getResourceProviderRoot().dropLastCharacters (1);

    if (! url.startsWith (host))
        return std::nullopt;

    const auto rest = url.substring (host.length());

    if (rest.isEmpty())
        return String ("/");

    if (! rest.startsWithChar ('/'))
        return std::nullopt;

    return rest;
}

std::optional<WebBrowserComponent::Resource> WebBrowserComponent::serveResourceForPath (const String& pathAndQuery) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (const auto& provider = options.getResourceProvider())
        return provider (pathAndQuery);

    return std::nullopt;
}
} // namespace juce8
