// Reference for the idle benchmark: the program's page in a bare WebKitGTK window, driven by GTK's
// own main loop, with nothing of JUCE's window, event loop or web-view layer. It serves the same
// page from the program's resource provider and answers the page's calls with the program's own
// native functions, so both windows show the same picture; the catalogue refresh is answered at
// once as the program answers it without a network ("Offline - showing last known state"), since
// no JUCE message loop runs here to deliver the worker's answer.
#include "app/ManagerController.h"
#include "app/ManagerWindow.h"
#include "services/DownloadHost.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace
{
const char* const title = "Bare WebKitGTK window";
const char* const resourceHost = "juce://juce.backend";

// Shared by the scheme handler and the message handler through their user-data pointer. It lives
// on main's stack while gtk_main runs. view is filled in only after both handlers are registered.
struct Page
{
    juce8::WebBrowserComponent::Options options;
    WebKitWebView* view = nullptr;
};

// Builds the window.__JUCE__ object the page reads at start. Its initialisation data lists the
// platform and the names of all native functions, with empty lists for event ids, sliders, toggles
// and combo boxes, since none are relayed here. postMessage forwards to the "__juce__" handler
// that main registers.
juce::String initialisationScript (const juce8::WebBrowserComponent::Options& options)
{
    juce::Array<juce::var> names;
    for (const auto& entry : options.getNativeFunctions())
        names.add (entry.first.toString());

    // The object is released into a juce::var, which takes over its lifetime, so the unique_ptr
    // must not delete it too.
    auto data = std::make_unique<juce::DynamicObject>();
    data->setProperty ("__juce__platform", juce::Array<juce::var> { juce::var ("Linux") });
    data->setProperty ("__juce__functions", names);
    for (const auto* empty : { "__juce__registeredGlobalEventIds", "__juce__sliders", "__juce__toggles", "__juce__comboBoxes" })
        data->setProperty (empty, juce::Array<juce::var>());

    return "window.__JUCE__ = { initialisationData: " + juce::JSON::toString (juce::var (data.release()), true)
           + ", postMessage: function (message) { window.webkit.messageHandlers.__juce__.postMessage(message); } };";
}

void serveResource (WebKitURISchemeRequest* request, gpointer data)
{
    const auto& page = *static_cast<Page*> (data);
    // The bare host address leaves an empty path, which is asked for as "/".
    auto path = juce::String::fromUTF8 (webkit_uri_scheme_request_get_uri (request)).fromFirstOccurrenceOf (resourceHost, false, false);
    const auto resource = page.options.getResourceProvider() (path.isEmpty() ? "/" : path);

    if (! resource.has_value())
    {
        auto* error = g_error_new_literal (G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
        webkit_uri_scheme_request_finish_error (request, error);
        g_error_free (error);
        return;
    }

    // g_bytes_new copies the data, so the stream does not depend on resource once this function
    // returns. The local references are dropped after finishing.
    auto* bytes = g_bytes_new (resource->data.data(), resource->data.size());
    auto* stream = g_memory_input_stream_new_from_bytes (bytes);
    webkit_uri_scheme_request_finish (request, stream, (gint64) resource->data.size(), resource->mimeType.toRawUTF8());
    g_object_unref (stream);
    g_bytes_unref (bytes);
}

// Sends a result back to the page as a script built for resultId. The script's own result is not
// awaited.
void answer (WebKitWebView* view, int resultId, const juce::var& result)
{
    const auto script = juce8::WebBrowserComponent::buildCompletionScript (resultId, result);
    webkit_web_view_evaluate_javascript (view, script.toRawUTF8(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Takes messages shaped as {"eventId": "__juce__invoke", "payload": {"name", "params",
// "resultId"}}. Any other event or an empty name is ignored, and so is a name with no registered
// function, which then gets no answer.
void invoke (WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data)
{
    auto& page = *static_cast<Page*> (data);
    auto* text = jsc_value_to_string (webkit_javascript_result_get_js_value (message));
    const auto parsed = juce::JSON::fromString (juce::String::fromUTF8 (text));
    g_free (text);

    const auto payload = parsed["payload"];
    const auto name = payload["name"].toString();
    // A missing resultId reads as 0, but it is only used after the checks below pass.
    const int resultId = payload["resultId"];
    if (parsed["eventId"].toString() != "__juce__invoke" || name.isEmpty())
        return;

    // Checked before the lookup, so the registered refresh function is never called here.
    if (name == "refreshCatalog")
    {
        auto result = std::make_unique<juce::DynamicObject>();
        result->setProperty ("ok", true);
        result->setProperty ("fromCache", true);
        result->setProperty ("message", "Offline - showing last known state");
        answer (page.view, resultId, juce::var (result.release()));
        return;
    }

    const auto found = page.options.getNativeFunctions().find (juce::Identifier (name));
    if (found == page.options.getNativeFunctions().end())
        return;

    // A missing or non-array params is passed as an empty array.
    const auto* params = payload["params"].getArray();
    // The completion captures the view and id by value, so the function may answer whenever it
    // calls it.
    found->second (params != nullptr ? *params : juce::Array<juce::var>(),
                   [view = page.view, resultId] (juce::var result) { answer (view, resultId, result); });
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce; // JUCE's types and message manager, but no JUCE event loop
    ManagerController controller (dock::DownloadHost { "127.0.0.1", 9 });
    // The page's catalogue comes from this cache, since the refresh call is answered above without
    // one.
    controller.releaseIndex.loadRegistryCache();
    Page page { ManagerWindow::browserOptionsFor (controller, nullptr) };

    // Both settings must come before gtk_init_check to take effect.
    gdk_set_allowed_backends ("x11");
    gtk_disable_setlocale();
    // With no display, GTK cannot start and the program ends with 1.
    if (! gtk_init_check (nullptr, nullptr))
        return 1;

    // An ephemeral context keeps no website data on disk.
    auto* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme (context, "juce", &serveResource, &page, nullptr);
    auto* security = webkit_web_context_get_security_manager (context);
    webkit_security_manager_register_uri_scheme_as_secure (security, "juce");
    webkit_security_manager_register_uri_scheme_as_cors_enabled (security, "juce");

    auto* content = webkit_user_content_manager_new();
    // Injected at document start in the top frame only, so window.__JUCE__ exists before the
    // page's own scripts run.
    auto* script = webkit_user_script_new (initialisationScript (page.options).toRawUTF8(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script (content, script);
    webkit_user_script_unref (script);
    // The detailed signal receives exactly what the page posts through
    // window.webkit.messageHandlers.__juce__.
    g_signal_connect (content, "script-message-received::__juce__", G_CALLBACK (&invoke), &page);
    webkit_user_content_manager_register_script_message_handler (content, "__juce__");

    auto* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // The context and the content manager are given at construction, where WebKitGTK reads them.
    page.view = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                               "settings", settings, nullptr));

    auto* window = gtk_window_new (GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title (GTK_WINDOW (window), title);
    // The same fixed 560 by 640 size as the bare JUCE window.
    gtk_window_set_default_size (GTK_WINDOW (window), 560, 640);
    gtk_window_set_resizable (GTK_WINDOW (window), FALSE);
    gtk_container_add (GTK_CONTAINER (window), GTK_WIDGET (page.view));
    // Closing the window ends gtk_main, and main returns 0.
    g_signal_connect (window, "destroy", G_CALLBACK (gtk_main_quit), nullptr);
    gtk_widget_show_all (window);

    // Loads the host's root, which serveResource asks for as "/".
    webkit_web_view_load_uri (page.view, (juce::String (resourceHost) + "/").toRawUTF8());
    gtk_main();
    return 0;
}
