// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h), Linux back end.
#include "juce/web_browser/linux/ViewVisibility.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace juce8
{
namespace
{
Display* gdkXDisplay()
{
    return gdk_x11_display_get_xdisplay (gdk_display_get_default());
}

bool isWindowManagerState (Atom property)
{
    auto* display = gdk_display_get_default();
    return property == gdk_x11_get_xatom_by_name_for_display (display, "WM_STATE")
           || property == gdk_x11_get_xatom_by_name_for_display (display, "_NET_WM_STATE");
}
} // namespace

struct ViewVisibility::EventFilter
{
    static GdkFilterReturn filter (GdkXEvent* xEvent, GdkEvent*, gpointer self)
    {
        return static_cast<ViewVisibility*> (self)->handleWindowEvent (xEvent) ? GDK_FILTER_REMOVE
                                                                                               : GDK_FILTER_CONTINUE;
    }
};

ViewVisibility::ViewVisibility (juce::Component& ownerIn, GtkWidget* viewIn)
    : juce::ComponentMovementWatcher (&ownerIn),
      owner (ownerIn),
      view (viewIn)
{
    JUCE_ASSERT_MESSAGE_THREAD
    gdk_window_add_filter (nullptr, &EventFilter::filter, this);
    componentPeerChanged();
}

ViewVisibility::~ViewVisibility()
{
    JUCE_ASSERT_MESSAGE_THREAD
    gdk_window_remove_filter (nullptr, &EventFilter::filter, this);
    watchWindow (0);
}

void ViewVisibility::componentPeerChanged()
{
    auto* peer = owner.getPeer();
    watchWindow (peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0);
    update();
}

void ViewVisibility::componentVisibilityChanged()
{
    update();
}

// Events are selected on GDK's connection, not JUCE's: each X client has its own selection on a
// window, so JUCE's own handling of its window is not touched.
void ViewVisibility::watchWindow (unsigned long window)
{
    if (window == watched)
        return;

    auto* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push (display); // the old window may be gone already

    if (watched != 0)
        XSelectInput (gdkXDisplay(), watched, NoEventMask);

    watched = window;
    mapped = false;

    if (watched != 0)
    {
        XSelectInput (gdkXDisplay(), watched, StructureNotifyMask | PropertyChangeMask);

        // Asked after selecting, so that a map from now on cannot slip between the two.
        XWindowAttributes attributes {};
        mapped = XGetWindowAttributes (gdkXDisplay(), watched, &attributes) != 0 && attributes.map_state != IsUnmapped;
    }

    gdk_x11_display_error_trap_pop_ignored (display);
}

void ViewVisibility::update()
{
    // isShowing() also asks the window manager's state: an iconified window may stay mapped.
    const bool shown = watched != 0 && mapped && owner.isShowing();

    if (shown == viewShown)
        return;

    viewShown = shown;
    gtk_widget_set_child_visible (view, shown ? TRUE : FALSE);
}

bool ViewVisibility::handleWindowEvent (const void* xEvent)
{
    const auto& event = *static_cast<const XEvent*> (xEvent);

    if (watched == 0 || event.xany.window != watched)
        return false;

    switch (event.type)
    {
        case MapNotify:      mapped = true; break;
        case UnmapNotify:    mapped = false; break;
        case DestroyNotify:  watched = 0; mapped = false; break;
        case PropertyNotify: if (! isWindowManagerState (event.xproperty.atom)) return true; break;
        default:             return true;
    }

    update();
    return true; // GDK does not know this window
}
} // namespace juce8
