// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h): the Linux back end.
//
// WebKitGTK runs in this process on JUCE's message thread: the WebKitWebView sits in a GtkPlug
// whose X window JUCE embeds with juce::XEmbedComponent. GDK is forced to X11 because XEmbed is an
// X11 protocol. GLib's main context is driven by GLibPump (GLibPump.h).
//
// Note: GDK installs its own X error handlers over JUCE's when it opens its display. GDK ignores
// errors on displays it did not open (JUCE's), and both end the program on a lost connection.
#include "juce/web_browser/WebBrowserComponent.h"

#include "juce/web_browser/linux/GLibPump.h"
#include "juce/web_browser/linux/ViewKeyboardFocus.h"
#include "juce/web_browser/linux/PageProbe.h"
#include "juce/web_browser/linux/ViewVisibility.h"

#include <juce_gui_extra/juce_gui_extra.h> // XEmbedComponent

#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

namespace juce8
{
using namespace juce; // written as JUCE's own code is, with JUCE's names unqualified

namespace
{
const char* const schemeName = "juce";
const char* const messageHandlerName = "__juce__";

bool initialiseGtkOnce()
{
    static const bool ready = []
    {
        // WebKit's memory-pressure watch polls the system's memory every few seconds in this process
        // and the page's own footprint (all of /proc/self/smaps) in the web process, so a still page
        // would never let either sleep. The page is small and local; WebKit's caches keep their own
        // limits. A value the user set is kept.
        g_setenv ("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
        gdk_set_allowed_backends ("x11");
        // JUCE and the services read and write numbers in the C locale; GTK would switch to the user's.
        gtk_disable_setlocale();
        return gtk_init_check (nullptr, nullptr) != FALSE;
    }();

    return ready;
}
} // namespace

//==============================================================================
class WebBrowserComponent::NativePlatform final : public WebBrowserComponent::Platform
{
public:
    explicit NativePlatform (WebBrowserComponent& ownerIn)
        : owner (ownerIn)
    {
        if (! initialiseGtkOnce())
            return;

        pump = std::make_unique<SharedResourcePointer<GLibPump>>();
        (*pump)->iterate();
        link = new Link { this };
        createContext();
        createContentManager();
        createView();
        probe = PageProbe::createIfRequested (view);
        embedView();
    }

    ~NativePlatform() override
    {
        if (link == nullptr)
            return;

        link->platform = nullptr; // requests WebKit still holds answer nothing from here on

        probe.reset();
        keyboardFocus.reset();
        visibility.reset();
        embed.reset();

        if (contentManager != nullptr)
            g_signal_handlers_disconnect_by_data (contentManager, link);

        if (plug != nullptr)
        {
            gtk_widget_destroy (plug);
            g_object_unref (plug);
        }

        if (contentManager != nullptr)
            g_object_unref (contentManager);

        if (context != nullptr)
            g_object_unref (context);

        if (dataManager != nullptr)
            g_object_unref (dataManager);

        // The link is deleted by the scheme's destroy notify, when WebKit lets go of the context.
        pump.reset();
    }

    void load (const String& url) override
    {
        if (view != nullptr)
            webkit_web_view_load_uri (view, url.toRawUTF8());
    }

    void evaluate (const String& script) override
    {
        if (view != nullptr)
            webkit_web_view_evaluate_javascript (view, script.toRawUTF8(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void setBounds (Rectangle<int> bounds) override
    {
        if (embed != nullptr)
            embed->setBounds (bounds);
    }

private:
    /** What WebKit's callbacks hold: it outlives the NativePlatform when WebKit keeps the context longer. */
    struct Link
    {
        NativePlatform* platform;
    };

    void createContext()
    {
        const auto folder = owner.options.getWinWebView2BackendOptions().getUserDataFolder();

        if (folder == File())
        {
            context = webkit_web_context_new_ephemeral();
        }
        else
        {
            const auto data = folder.getFullPathName();
            const auto cache = folder.getChildFile ("Cache").getFullPathName();
            dataManager = webkit_website_data_manager_new ("base-data-directory", data.toRawUTF8(),
                                                           "base-cache-directory", cache.toRawUTF8(),
                                                           nullptr);
            context = webkit_web_context_new_with_website_data_manager (dataManager);
        }

        webkit_web_context_register_uri_scheme (context, schemeName, &NativePlatform::handleSchemeRequest, link,
                                                [] (gpointer data) { delete static_cast<Link*> (data); });

        auto* security = webkit_web_context_get_security_manager (context);
        webkit_security_manager_register_uri_scheme_as_secure (security, schemeName);
        webkit_security_manager_register_uri_scheme_as_cors_enabled (security, schemeName);
    }

    void createContentManager()
    {
        contentManager = webkit_user_content_manager_new();

        if (! owner.options.getNativeIntegrationsEnabled())
            return;

        const auto postMessage = String ("window.webkit.messageHandlers.") + messageHandlerName + ".postMessage(message);";
        const auto source = owner.buildInitialisationScript (postMessage);

        auto* script = webkit_user_script_new (source.toRawUTF8(),
                                               WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               nullptr, nullptr);
        webkit_user_content_manager_add_script (contentManager, script);
        webkit_user_script_unref (script);

        const auto signal = String ("script-message-received::") + messageHandlerName;
        g_signal_connect (contentManager, signal.toRawUTF8(), G_CALLBACK (&NativePlatform::handleScriptMessage), link);
        webkit_user_content_manager_register_script_message_handler (contentManager, messageHandlerName);
    }

    void createView()
    {
        auto* settings = webkit_settings_new();
        // A static page: no GPU needed, and virtual X servers have none.
        webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

        view = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW,
                                              "web-context", context,
                                              "user-content-manager", contentManager,
                                              "settings", settings,
                                              nullptr));
        g_object_unref (settings);
    }

    void embedView()
    {
        plug = gtk_plug_new (0);
        g_object_ref_sink (plug);
        // Losing the embedder must not destroy the plug under us: hide it instead.
        g_signal_connect (plug, "delete-event", G_CALLBACK (gtk_widget_hide_on_delete), nullptr);

        gtk_container_add (GTK_CONTAINER (plug), GTK_WIDGET (view));
        gtk_widget_show_all (plug);

        embed = std::make_unique<XEmbedComponent> ((unsigned long) gtk_plug_get_id (GTK_PLUG (plug)), true, false);
        owner.addAndMakeVisible (*embed);
        embed->setBounds (owner.getLocalBounds());
        visibility = std::make_unique<ViewVisibility> (owner, GTK_WIDGET (view));
        keyboardFocus = std::make_unique<ViewKeyboardFocus> (*embed, GTK_WIDGET (view));
    }

    /** Only the program's own page may call native functions: should the view ever show another
        address, its scripts get no answers. */
    bool showsOwnPage() const
    {
        const auto* uri = webkit_web_view_get_uri (view);
        return uri != nullptr && isResourceProviderAddress (String::fromUTF8 (uri));
    }

    static void handleSchemeRequest (WebKitURISchemeRequest* request, gpointer data)
    {
        auto* platform = static_cast<Link*> (data)->platform;
        const auto path = resourcePathOfAddress (String::fromUTF8 (webkit_uri_scheme_request_get_uri (request)));
        const auto resource = (platform != nullptr && path.has_value()) ? platform->owner.serveResourceForPath (*path)
                                                                       : std::nullopt;

        if (! resource.has_value())
        {
            // JUCE 8 on WebView2 leaves such a request unanswered; WebKit would wait for ever, so it fails.
            auto* error = g_error_new_literal (G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
            webkit_uri_scheme_request_finish_error (request, error);
            g_error_free (error);
            return;
        }

        const auto size = resource->data.size();
        auto* bytes = g_bytes_new (resource->data.data(), size);
        auto* stream = g_memory_input_stream_new_from_bytes (bytes);
        webkit_uri_scheme_request_finish (request, stream, (gint64) size, resource->mimeType.toRawUTF8());
        g_object_unref (stream);
        g_bytes_unref (bytes);
    }

    static void handleScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        auto* platform = static_cast<Link*> (data)->platform;
        auto* value = webkit_javascript_result_get_js_value (result);

        if (platform == nullptr || ! jsc_value_is_string (value) || ! platform->showsOwnPage())
            return;

        auto* text = jsc_value_to_string (value);
        const auto message = String::fromUTF8 (text);
        g_free (text);

        platform->owner.handleMessageFromPage (message);
    }

    WebBrowserComponent& owner;
    std::unique_ptr<SharedResourcePointer<GLibPump>> pump; // one for every web view
    Link* link = nullptr;
    WebKitWebsiteDataManager* dataManager = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* contentManager = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* plug = nullptr;
    std::unique_ptr<XEmbedComponent> embed;
    std::unique_ptr<ViewVisibility> visibility;
    std::unique_ptr<ViewKeyboardFocus> keyboardFocus;
    std::unique_ptr<PageProbe> probe;
};

//==============================================================================
std::unique_ptr<WebBrowserComponent::Platform> WebBrowserComponent::createPlatform (WebBrowserComponent& owner)
{
    return std::make_unique<NativePlatform> (owner);
}
} // namespace juce8
