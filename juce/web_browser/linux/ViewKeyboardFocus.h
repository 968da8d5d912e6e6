// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h), Linux back end.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

typedef struct _GtkWidget GtkWidget;

namespace juce8
{
/** Gives the web view the keyboard focus when its window shows and whenever the window is activated.

    The view sits in a GtkPlug that JUCE embeds with an XEmbedComponent, and keys reach the page only
    while JUCE's keyboard focus is on that component: JUCE then moves the X input focus into the plug
    and tells the plug that it has the focus. A window that shows, or is activated, with nothing in it
    focused takes JUCE's focus itself, and the keys went to JUCE's window, not to the page, until a
    click in the page. So JUCE's focus is handed on to the embedding component whenever it lands on a
    component around it (the window, the browser component); when the window is activated again,
    JUCE gives it back to the component that had it. Inside the plug the view is the focus widget, so
    the first key already reaches the page. */
class ViewKeyboardFocus final : private juce::FocusChangeListener
{
public:
    /** For the embedding component and the view inside its plug, which must outlive this object.
        On the message thread. */
    ViewKeyboardFocus (juce::Component& embed, GtkWidget* view);
    ~ViewKeyboardFocus() override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& embed;

    JUCE_DECLARE_NON_COPYABLE (ViewKeyboardFocus)
};
} // namespace juce8
