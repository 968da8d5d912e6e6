#pragma once

#include "app/JuceGui.h"

#include <memory>

/** The program's log: "manager.log" in the data folder's "logs", with its start-up rules. */
namespace AppLog
{
/** Size above which an existing log is cut at start. */
constexpr juce::int64 maxInitialSizeBytes = 262144;

/** "VANTO Plugdock 1.0.0 (" + build stamp + ")". */
juce::String welcomeLine();

/** The log file inside the given data folder. */
juce::File logFileIn (const juce::File& dataFolder);

/** Cuts a log larger than maxInitialSizeBytes down to its last maxInitialSizeBytes, from the first
    line break (CR or LF) within them onward, through dock::replaceFileWithData; a NUL byte is a
    byte like any other. A log whose last bytes hold no line break, or no larger than the limit,
    stays as it is. */
void trimAtStart (const juce::File& file);

/** Creates the "logs" folder and opens the log: an existing log over the limit is cut
    (trimAtStart), then the header with the welcome line is appended. */
std::unique_ptr<juce::FileLogger> open (const juce::File& dataFolder);
} // namespace AppLog
