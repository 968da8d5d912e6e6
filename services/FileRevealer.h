// How the services show a file they handed to the user.
#pragma once

#include "services/JuceCore.h"

#include <functional>

namespace dock
{
/** Shows a file selected in the file manager; called on the message thread. */
using FileRevealer = std::function<void (const juce::File&)>;

/** The system's own way: juce::File::revealToUser. */
void revealInFileManager (const juce::File& file);
} // namespace dock
