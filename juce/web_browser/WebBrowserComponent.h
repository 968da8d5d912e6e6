// Stands in for JUCE 8's juce::WebBrowserComponent (juce_gui_extra), the part of it this program
// uses, with JUCE 8's names and shapes: the Options with withNativeFunction, withResourceProvider
// and WebView2's user-data folder, Resource, NativeFunction, NativeFunctionCompletion,
// getResourceProviderRoot, and the front-end protocol that JUCE 8's JavaScript library speaks.
//
// Debian's JUCE 7.0.5 has none of these, and its Linux browser runs out of process with no hooks,
// so JUCE is built with JUCE_WEB_BROWSER=0 and this folder stands in: this header and
// WebBrowserComponent.cpp (the options and the protocol), linux/ (WebKitGTK in this process,
// embedded through XEmbed, with GLib's pump, the window's visibility and keyboard focus, and the
// page probe of test builds) and windows/ (WebView2 in the window, through the SDK's loader DLL).
// Callers write juce8::WebBrowserComponent and include app/JuceGui.h, which brings it in.
//
// To remove on a move to JUCE 8: delete this folder and its library in juce/CMakeLists.txt and
// build JUCE with its own web browser (JUCE_WEB_BROWSER in cmake/JuceLibrary.cmake).
// services/JuceCore.h then makes juce8 another name for juce, so no caller changes; the tests of
// this folder (tests/unit/Juce8*Test.cpp) go with it, and the end-to-end tests need the page probe
// rebuilt on JUCE 8's evaluateJavascript.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#if JUCE_WEB_BROWSER
 #error "Build JUCE with JUCE_WEB_BROWSER=0: this layer replaces JUCE 7's WebBrowserComponent"
#endif

namespace juce8
{
class WebBrowserComponent : public juce::Component
{
public:
    /** A file the resource provider answers with. */
    struct Resource
    {
        std::vector<std::byte> data;
        juce::String mimeType;
    };

    using NativeFunctionCompletion = std::function<void (juce::var)>;
    using NativeFunction = std::function<void (const juce::Array<juce::var>&, NativeFunctionCompletion)>;
    using ResourceProvider = std::function<std::optional<Resource> (const juce::String&)>;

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
            [[nodiscard]] WinWebView2 withUserDataFolder (const juce::File& folder) const
            {
                auto copy = *this;
                copy.userDataFolder = folder;
                return copy;
            }

            juce::File getUserDataFolder() const { return userDataFolder; }

        private:
            juce::File userDataFolder;
        };

        /** One back end per platform here (WebKitGTK on Linux), whatever is asked for: the choice is not kept. */
        [[nodiscard]] Options withBackend (Backend) const { return *this; }
        [[nodiscard]] Options withNativeIntegrationEnabled (bool enabled = true) const { return with (&Options::nativeIntegration, enabled); }
        [[nodiscard]] Options withWinWebView2Options (const WinWebView2& o) const { return with (&Options::winWebView2, o); }

        /** Registers a function under a name not taken yet; a second one under the same name is a
            mistake (asserted) and the first stays. */
        [[nodiscard]] Options withNativeFunction (const juce::Identifier& name, NativeFunction function) const;

        /** JUCE 8's optional allowed origin (an Access-Control-Allow-Origin header on the files
            served) is left out: the page and all it loads come from the resource root itself. */
        [[nodiscard]] Options withResourceProvider (ResourceProvider provider) const;

        bool getNativeIntegrationsEnabled() const { return nativeIntegration; }
        const WinWebView2& getWinWebView2BackendOptions() const { return winWebView2; }
        const std::map<juce::Identifier, NativeFunction>& getNativeFunctions() const { return nativeFunctions; }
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
        std::map<juce::Identifier, NativeFunction> nativeFunctions;
        ResourceProvider resourceProvider;
    };

    WebBrowserComponent();
    explicit WebBrowserComponent (const Options& options);
    ~WebBrowserComponent() override;

    /** Starts loading an address; the resource provider's addresses begin with getResourceProviderRoot(). */
    void goToURL (const juce::String& url, const juce::StringArray* headers = nullptr, const juce::MemoryBlock* postData = nullptr);

    /** Runs a script in the page; the result is not read. */
    void evaluateJavascript (const juce::String& script);

    /** The address the resource provider answers: "https://juce.backend/" on Windows,
        "juce://juce.backend/" on Linux. */
    static juce::String getResourceProviderRoot();

    void resized() override;

    //==============================================================================
    // What the platform back end calls. Not part of JUCE 8's interface.

    /** A message the page posted through window.__JUCE__.postMessage: the JSON text {eventId, payload}. */
    void handleMessageFromPage (const juce::String& messageJson);

    /** Answers one request under the resource root; the path begins with "/" and keeps its query. */
    std::optional<Resource> serveResourceForPath (const juce::String& pathAndQuery) const;

    /** True for addresses under getResourceProviderRoot(): only such pages may call native functions. */
    static bool isResourceProviderAddress (const juce::String& url);

    /** The path the resource provider is asked for when the web view requests this address: the
        text after the root's host, "/" for the bare root, with any query; none for other addresses. */
    static std::optional<juce::String> resourcePathOfAddress (const juce::String& url);

    /** The script that defines window.__JUCE__ before the page's own scripts run; postMessageBody
        is the platform's JavaScript statement that sends the text in the variable "message". */
    juce::String buildInitialisationScript (const juce::String& postMessageBody) const;

    /** The completion script of JUCE 8's protocol for one invoke. */
    static juce::String buildCompletionScript (int resultId, const juce::var& result);

    /** The script that delivers one event to the page's listeners. */
    static juce::String buildEmitScript (const juce::Identifier& eventId, const juce::var& object);

    /** The platform back end's view: WebKitGTK on Linux, WebView2 on Windows. */
    class Platform
    {
    public:
        virtual ~Platform() = default;
        virtual void load (const juce::String& url) = 0;
        virtual void evaluate (const juce::String& script) = 0;
        virtual void setBounds (juce::Rectangle<int> bounds) = 0;
    };

    /** Defined by the back end; a member class, so it reads the options. */
    class NativePlatform;

private:
    static std::unique_ptr<Platform> createPlatform (WebBrowserComponent& owner);

    void invokeNativeFunction (const juce::var& payload);
    NativeFunctionCompletion makeCompletion (int resultId);

    Options options;
    std::unique_ptr<Platform> platform;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebBrowserComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebBrowserComponent)
};
} // namespace juce8
