// The JUCE modules the application shell uses.
#pragma once

#include "services/JuceCore.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

// JUCE 8's web view, written juce8::WebBrowserComponent (services/JuceCore.h).
#if JUCE_MAJOR_VERSION < 8
 #include "juce/web_browser/WebBrowserComponent.h"
#endif
