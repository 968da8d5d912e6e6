// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h), Linux back end.
#include "juce/web_browser/linux/PageProbe.h"

#if PLUGDOCK_PAGE_PROBE
 #include <glib/gstdio.h>
 #include <webkit2/webkit2.h>

 #include <cstdio>
 #include <cstdlib>
 #include <string>
#endif

namespace juce8
{
#if PLUGDOCK_PAGE_PROBE

namespace
{
// Request files end in this suffix, and each answer takes the same name with ".json" in its place.
const char* const requestEnding = ".js";

// The path must be strictly longer than the suffix, so a file named only ".js" is ignored. The
// answer's own ".json" and ".json.tmp" files never match, so writing an answer triggers no new
// request.
bool isRequest (const std::string& path)
{
    const std::string ending (requestEnding);
    return path.size() > ending.size() && path.compare (path.size() - ending.size(), ending.size(), ending) == 0;
}

// Expects a path that passed isRequest, e.g. "/probe/title.js" becomes "/probe/title.json".
std::string answerPathFor (const std::string& requestPath)
{
    return requestPath.substr (0, requestPath.size() - std::string (requestEnding).size()) + ".json";
}

std::string quoted (const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c != 0; ++c)
    {
        const auto byte = (unsigned char) *c;
        if (byte == '"' || byte == '\\')
        {
            out += '\\';
            out += (char) byte;
        }
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\u%04x", byte);
            out += escaped;
        }
        else
        {
            out += (char) byte;
        }
    }
    return out + "\"";
}

/** Writes the answer whole: a temporary file renamed over the answer, so a reader never sees half. */
void writeAnswer (const std::string& path, const std::string& json)
{
    const auto temporary = path + ".tmp";
    // The rename happens only after a complete write; if the write fails, no answer file appears
    // and the error is dropped.
    if (g_file_set_contents (temporary.c_str(), json.c_str(), (gssize) json.size(), nullptr))
        g_rename (temporary.c_str(), path.c_str());
}

void finishCall (GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes ownership of the string that run allocated, so it is freed on both return paths.
    std::unique_ptr<std::string> answerPath (static_cast<std::string*> (data));
    GError* error = nullptr;
    auto* value = webkit_web_view_call_async_javascript_function_finish (WEBKIT_WEB_VIEW (source), result, &error);

    // A null value means the call failed; the error's message, or "no result" when there is none,
    // becomes the answer.
    if (value == nullptr)
    {
        writeAnswer (*answerPath, "{\"ok\":false,\"error\":" + quoted (error != nullptr ? error->message : "no result") + "}");
        g_clear_error (&error);
        return;
    }

    // An indent of 0 gives compact JSON; when no JSON text comes back, the value is written as
    // null.
    auto* json = jsc_value_to_json (value, 0);
    writeAnswer (*answerPath, std::string ("{\"ok\":true,\"value\":") + (json != nullptr ? json : "null") + "}");
    g_free (json);
    g_object_unref (value);
}
} // namespace

struct PageProbe::Watch
{
    WebKitWebView* view = nullptr;
    GFileMonitor* monitor = nullptr;

    ~Watch()
    {
        if (monitor == nullptr)
            return;

        // Handlers are disconnected before the cancel, so no late "changed" signal reaches a
        // destroyed Watch.
        g_signal_handlers_disconnect_by_data (monitor, this);
        g_file_monitor_cancel (monitor);
        g_object_unref (monitor);
    }

    void run (GFile* file)
    {
        char* pathText = g_file_get_path (file);
        const std::string path = pathText != nullptr ? pathText : "";
        g_free (pathText);

        if (! isRequest (path))
            return;

        gchar* body = nullptr;
        if (! g_file_get_contents (path.c_str(), &body, nullptr, nullptr))
            return;

        // The request is deleted before the call, so a later event on the same name finds nothing
        // to read and does not run it again.
        g_remove (path.c_str());
        webkit_web_view_call_async_javascript_function (view, body, -1, nullptr, nullptr, nullptr, nullptr,
                                                        &finishCall, new std::string (answerPathFor (path)));
        g_free (body);
    }

    static void changed (GFileMonitor*, GFile* file, GFile* otherFile, GFileMonitorEvent event, gpointer data)
    {
        auto* watch = static_cast<Watch*> (data);

        // With moves watched, a rename inside the folder reports the new name in otherFile. A file
        // moved in from elsewhere, or written in place and closed, arrives as file.
        if (event == G_FILE_MONITOR_EVENT_RENAMED && otherFile != nullptr)
            watch->run (otherFile);
        else if (event == G_FILE_MONITOR_EVENT_MOVED_IN || event == G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT)
            watch->run (file);
    }
};

std::unique_ptr<PageProbe> PageProbe::createIfRequested (WebKitWebView* view)
{
    const char* folder = std::getenv ("PLUGDOCK_PAGE_PROBE");

    if (view == nullptr || folder == nullptr || *folder == 0)
        return nullptr;

    auto watch = std::make_unique<Watch>();
    watch->view = view;

    auto* directory = g_file_new_for_path (folder);
    watch->monitor = g_file_monitor_directory (directory, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref (directory);

    // On failure the Watch is destroyed here; its null monitor makes the destructor return at
    // once.
    if (watch->monitor == nullptr)
        return nullptr;

    g_signal_connect (watch->monitor, "changed", G_CALLBACK (&Watch::changed), watch.get());
    return std::unique_ptr<PageProbe> (new PageProbe (std::move (watch)));
}

#else

// An empty definition, so PageProbe's unique_ptr<Watch> can still be destroyed in builds without
// the probe.
struct PageProbe::Watch {};

std::unique_ptr<PageProbe> PageProbe::createIfRequested (WebKitWebView*)
{
    return nullptr;
}

#endif

PageProbe::PageProbe (std::unique_ptr<Watch> w) : watch (std::move (w)) {}

// Defined here, where Watch is complete, as destroying the unique_ptr requires.
PageProbe::~PageProbe() = default;
} // namespace juce8
