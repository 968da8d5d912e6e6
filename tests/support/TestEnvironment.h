#pragma once

#include "services/JuceCore.h"

#include <functional>

namespace testenv
{
/** Points HOME and XDG_DATA_HOME at a fresh folder of this test run (called once, from main). */
void isolateUserFolders();

/** Removes the folders isolateUserFolders made (called once, from main, after the tests). */
void removeIsolatedFolders();

/** Runs every registered test between isolateUserFolders and removeIsolatedFolders, with JUCE
    initialised: the body of a test program's main after GoogleTest has read its arguments. */
int runAllTestsInIsolation();

/** The fresh folder that stands in for the user's home. */
juce::File fakeHome();

/** A new empty folder for one test, removed when the object goes. */
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File folder;
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }
};

/** Runs the JUCE message loop until the condition holds or the time runs out; answers the condition. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs);
} // namespace testenv
