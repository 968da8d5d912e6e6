/* A GTK module for end-to-end tests: loaded into the real program through GTK_MODULES, it waits
   until the program's web view shows a page of the program's own resource root, then runs the
   script in the file PLUGDOCK_E2E_SCRIPT names in that page, once. The program itself is unchanged:
   the script reaches it only the way any page script does. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gchar* script;

static WebKitWebView* find_web_view (GtkWidget* widget)
{
    if (WEBKIT_IS_WEB_VIEW (widget))
        return WEBKIT_WEB_VIEW (widget);

    if (! GTK_IS_CONTAINER (widget))
        return NULL;

    WebKitWebView* found = NULL;
    GList* children = gtk_container_get_children (GTK_CONTAINER (widget));
    for (GList* child = children; child != NULL && found == NULL; child = child->next)
        found = find_web_view (GTK_WIDGET (child->data));
    g_list_free (children);
    return found;
}

static gboolean run_when_loaded (gpointer unused)
{
    (void) unused;
    WebKitWebView* view = NULL;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != NULL && view == NULL; window = window->next)
        view = find_web_view (GTK_WIDGET (window->data));
    g_list_free (windows);

    if (view == NULL || webkit_web_view_is_loading (view))
        return G_SOURCE_CONTINUE;

    const gchar* uri = webkit_web_view_get_uri (view);
    if (uri == NULL || ! g_str_has_prefix (uri, "juce://"))
        return G_SOURCE_CONTINUE;

    webkit_web_view_evaluate_javascript (view, script, -1, NULL, NULL, NULL, NULL, NULL);
    return G_SOURCE_REMOVE;
}

G_MODULE_EXPORT void gtk_module_init (gint* argc, gchar*** argv)
{
    (void) argc;
    (void) argv;
    const gchar* path = g_getenv ("PLUGDOCK_E2E_SCRIPT");
    if (path != NULL && g_file_get_contents (path, &script, NULL, NULL))
        g_timeout_add (100, run_when_loaded, NULL);
}
