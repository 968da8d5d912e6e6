// Part of the JUCE 8 web-view stand-in, Linux back end.
#include "juce/web_browser/linux/ViewKeyboardFocus.h"

#if JUCE_LINUX || JUCE_BSD

#include <gtk/gtk.h>

WebBrowserComponent8KeyboardFocus::WebBrowserComponent8KeyboardFocus (juce::Component& embedIn, GtkWidget* view)
    : embed (embedIn)
{
    JUCE_ASSERT_MESSAGE_THREAD
    gtk_widget_grab_focus (view);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

WebBrowserComponent8KeyboardFocus::~WebBrowserComponent8KeyboardFocus()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void WebBrowserComponent8KeyboardFocus::globalFocusChanged (juce::Component* focused)
{
    // Only what holds the view hands the focus on: nothing around it takes keys of its own.
    if (focused != nullptr && focused != &embed && focused->isParentOf (&embed) && embed.isShowing())
        embed.grabKeyboardFocus();
}

#endif
