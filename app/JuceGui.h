// The JUCE modules the application shell uses.
#pragma once

#include "services/JuceCore.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>
