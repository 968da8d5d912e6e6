// How the services show a file they handed to the user.
#pragma once

#include "services/JuceCore.h"

#include <functional>

namespace dock
{
/** Shows a file selected in the file manager; called on the message thread. */
using FileRevealer = std::function<void (const juce::File&)>;

/** The system's own way, without a shell (platform::showInFileManager): Explorer on Windows, the
    desktop's file manager on Linux. */
void revealInFileManager (const juce::File& file);
} // namespace dock
