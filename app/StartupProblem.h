#pragma once

#include "app/JuceGui.h"

#include <functional>

/** What keeps the program from starting, told where the user can see it: always on standard error,
    and in a message box where a window can be shown. A program that ends so exits with a non-zero
    code (VantoPlugDockApp). */
namespace StartupProblem
{
/** The data folder holds the single-instance lock; when the lock file can neither be opened nor
    locked, nothing tells whether another copy runs. */
juce::String dataFolderUnusableText (const juce::File& dataFolder, const juce::String& lockFileName, const juce::String& problem);

/** No display to show the window on; the value of DISPLAY is named when it is set. */
juce::String noDisplayText (const juce::String& displayVariable);

/** Whether windows can be shown: the desktop has a display. */
bool canShowWindows();

/** Writes the text and a line break to standard error. */
void writeToStandardError (const juce::String& text);

/** Shows the text in a message box titled with the application name and returns at once;
    onClosed runs on the message thread once the user has closed the box. */
void showMessageBox (const juce::String& text, std::function<void()> onClosed);
} // namespace StartupProblem
