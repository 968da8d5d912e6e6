// JUCE 8's web view, the part of it this program uses, with JUCE 8's names and shapes.
//
// Debian's JUCE 7.0.5 has no native functions, no resource provider and no front-end protocol, and
// its Linux browser runs out of process with no hooks, so it is built with JUCE_WEB_BROWSER=0 and
// this layer stands in. Moving to JUCE 8 deletes the WebBrowserComponent8* files and changes no
// caller. Files: this header and WebBrowserComponent8.cpp (options and JUCE 8's front-end protocol),
// WebBrowserComponent8Linux.cpp (WebKitGTK in-process, embedded through XEmbed),
// WebBrowserComponent8GLibPump.h/.cpp (GLib's main context driven by JUCE's message loop) and
// WebBrowserComponent8Windows.cpp (WebView2 in the window, through the SDK's loader DLL).
#pragma once

#include "app/JuceGui.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#if JUCE_WEB_BROWSER
 #error "Build JUCE with JUCE_WEB_BROWSER=0: this layer replaces JUCE 7's WebBrowserComponent"
#endif

namespace juce
{
class WebBrowserComponent : public Component
{
public:
    /** A file the resource provider answers with. */
    struct Resource
    {
        std::vector<std::byte> data;
        String mimeType;
    };

    using NativeFunctionCompletion = std::function<void (var)>;
    using NativeFunction = std::function<void (const Array<var>&, NativeFunctionCompletion)>;
    using ResourceProvider = std::function<std::optional<Resource> (const String&)>;

    class Options
    {
    public:
        enum class Backend
        {
            defaultBackend,
            ie,
            webview2
        };

        /** WebView2's settings; on Linux the user-data folder holds WebKit's website data and cache. */
        class WinWebView2
        {
        public:
            [[nodiscard]] WinWebView2 withUserDataFolder (const File& folder) const
            {
                auto copy = *this;
                copy.userDataFolder = folder;
                return copy;
            }

            File getUserDataFolder() const { return userDataFolder; }

        private:
            File userDataFolder;
        };

        /** One back end per platform here (WebKitGTK on Linux), whatever is asked for: the choice is not kept. */
        [[nodiscard]] Options withBackend (Backend) const { return *this; }
        [[nodiscard]] Options withNativeIntegrationEnabled (bool enabled = true) const { return with (&Options::nativeIntegration, enabled); }
        [[nodiscard]] Options withWinWebView2Options (const WinWebView2& o) const { return with (&Options::winWebView2, o); }

        /** Registers a function under a name not taken yet; a second one under the same name is a
            mistake (asserted) and the first stays. */
        [[nodiscard]] Options withNativeFunction (const Identifier& name, NativeFunction function) const;

        /** JUCE 8's optional allowed origin (an Access-Control-Allow-Origin header on the files
            served) is left out: the page and all it loads come from the resource root itself. */
        [[nodiscard]] Options withResourceProvider (ResourceProvider provider) const;

        bool getNativeIntegrationsEnabled() const { return nativeIntegration; }
        const WinWebView2& getWinWebView2BackendOptions() const { return winWebView2; }
        const std::map<Identifier, NativeFunction>& getNativeFunctions() const { return nativeFunctions; }
        const ResourceProvider& getResourceProvider() const { return resourceProvider; }

    private:
        template <typename Member, typename Value>
        Options with (Member member, Value value) const
        {
            auto copy = *this;
            copy.*member = std::move (value);
            return copy;
        }

        bool nativeIntegration = false;
        WinWebView2 winWebView2;
        std::map<Identifier, NativeFunction> nativeFunctions;
        ResourceProvider resourceProvider;
    };

    WebBrowserComponent();
    explicit WebBrowserComponent (const Options& options);
    ~WebBrowserComponent() override;

    /** Starts loading an address; the resource provider's addresses begin with getResourceProviderRoot(). */
    void goToURL (const String& url, const StringArray* headers = nullptr, const MemoryBlock* postData = nullptr);

    /** Runs a script in the page; the result is not read. */
    void evaluateJavascript (const String& script);

    /** The address the resource provider answers: "https://juce.backend/" on Windows,
        "juce://juce.backend/" on Linux. */
    static String getResourceProviderRoot();

    void resized() override;

    //==============================================================================
    // What the platform back end calls. Not part of JUCE 8's interface.

    /** A message the page posted through window.__JUCE__.postMessage: the JSON text {eventId, payload}. */
    void handleMessageFromPage (const String& messageJson);

    /** Answers one request under the resource root; the path begins with "/" and keeps its query. */
    std::optional<Resource> serveResourceForPath (const String& pathAndQuery) const;

    /** True for addresses under getResourceProviderRoot(): only such pages may call native functions. */
    static bool isResourceProviderAddress (const String& url);

    /** The path the resource provider is asked for when the web view requests this address: the
        text after the root's host, "/" for the bare root, with any query; none for other addresses. */
    static std::optional<String> resourcePathOfAddress (const String& url);

    /** The script that defines window.__JUCE__ before the page's own scripts run; postMessageBody
        is the platform's JavaScript statement that sends the text in the variable "message". */
    String buildInitialisationScript (const String& postMessageBody) const;

    /** The completion script of JUCE 8's protocol for one invoke. */
    static String buildCompletionScript (int resultId, const var& result);

    /** The script that delivers one event to the page's listeners. */
    static String buildEmitScript (const Identifier& eventId, const var& object);

    /** The platform back end's view: WebKitGTK on Linux, WebView2 on Windows. */
    class Platform
    {
    public:
        virtual ~Platform() = default;
        virtual void load (const String& url) = 0;
        virtual void evaluate (const String& script) = 0;
        virtual void setBounds (Rectangle<int> bounds) = 0;
    };

    /** Defined by the back end; a member class, so it reads the options. */
    class NativePlatform;

private:
    static std::unique_ptr<Platform> createPlatform (WebBrowserComponent& owner);

    void invokeNativeFunction (const var& payload);
    NativeFunctionCompletion makeCompletion (int resultId);

    Options options;
    std::unique_ptr<Platform> platform;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebBrowserComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebBrowserComponent)
};
} // namespace juce
