// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h), Linux back end.
#include "juce/web_browser/linux/ViewKeyboardFocus.h"

#include <gtk/gtk.h>

namespace juce8
{
ViewKeyboardFocus::ViewKeyboardFocus (juce::Component& embedIn, GtkWidget* view)
    : embed (embedIn)
{
    JUCE_ASSERT_MESSAGE_THREAD
    gtk_widget_grab_focus (view);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ViewKeyboardFocus::~ViewKeyboardFocus()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void ViewKeyboardFocus::globalFocusChanged (juce::Component* focused)
{
    // Only what holds the view hands the focus on: nothing around it takes keys of its own.
    if (focused != nullptr && focused != &embed && focused->isParentOf (&embed) && embed.isShowing())
        embed.grabKeyboardFocus();
}
} // namespace juce8
