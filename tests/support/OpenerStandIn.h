// Stand-ins for the desktop's openers (xdg-open, xdg-email): small scripts put first in PATH that
// record what they were given, so a test sees exactly what reached them and nothing opens.
#pragma once

#include "services/JuceCore.h"

#include <string>

namespace testenv
{
/** Puts the folder first in PATH for the object's life. */
struct FirstInPath
{
    explicit FirstInPath (const juce::File& folder);
    ~FirstInPath();
    juce::String saved;
};

/** Writes an executable sh script with this body (after "#!/bin/sh"). */
void writeScript (const juce::File& file, const juce::String& body);

/** A script line that writes the script's process id to pidFile, complete (renamed into place). */
juce::String pidLine (const juce::File& pidFile);

/** A script body that writes its process id to pidFile, then, complete (written beside and renamed
    into place), its argument count and every argument each after a NUL byte to record. */
juce::String recordingBody (const juce::File& record, const juce::File& pidFile);

/** The record recordingBody writes for these arguments. */
std::string expectedRecord (const juce::StringArray& arguments);

/** A file's bytes (empty when it cannot be read). */
std::string bytesOf (const juce::File& file);

/** Waits until the file exists (at most timeoutMs); answers whether it does. */
bool waitForFile (const juce::File& file, int timeoutMs);

/** The process id a stand-in wrote, or 0. */
int pidWritten (const juce::File& pidFile);

/** Whether the process still exists, ended but unreaped (a zombie) included. */
bool processExists (int pid);

/** Waits until the process is gone and reaped (at most timeoutMs); answers whether it is. */
bool waitUntilReaped (int pid, int timeoutMs);
} // namespace testenv
