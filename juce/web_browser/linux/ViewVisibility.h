// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h), Linux back end.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

typedef struct _GtkWidget GtkWidget;

namespace juce8
{
/** Tells WebKit when the window that holds the web view is minimised or hidden, and when it shows
    again, so that the page's visibility (document.visibilityState) follows and a hidden page stops
    painting.

    WebKit takes its view for visible while the view is mapped, and the view sits in an embedded
    GtkPlug, which stays mapped when the window manager iconifies or withdraws the top-level window
    around it; JUCE's X11 peer does not report an iconified window either. So the top-level window
    is watched on GDK's own X connection (map, unmap and window-manager state), and the view is
    unmapped while the window does not show (gtk_widget_set_child_visible, which keeps its size). */
class ViewVisibility final : private juce::ComponentMovementWatcher
{
public:
    /** Watches the top-level window of `owner` (the one it is on now and any it moves to) for the
        view, which must outlive this object. On the message thread. */
    ViewVisibility (juce::Component& owner, GtkWidget* view);
    ~ViewVisibility() override;

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;

    void watchWindow (unsigned long window);
    void update();
    bool handleWindowEvent (const void* xEvent);

    struct EventFilter; // GDK's event filter, which calls handleWindowEvent
    friend struct EventFilter;

    juce::Component& owner;
    GtkWidget* const view;
    unsigned long watched = 0; // the X window of the top-level, or 0
    bool mapped = false;
    bool viewShown = true;

    JUCE_DECLARE_NON_COPYABLE (ViewVisibility)
};
} // namespace juce8
