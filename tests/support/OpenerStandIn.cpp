/*
 * Test helpers that swap the desktop's openers for sh scripts and check what those scripts
 * received. FirstInPath puts the scripts' folder ahead of the rest of PATH and puts the saved PATH
 * back when destroyed. writeScript makes the script executable, and recordingBody builds its body
 * from pidLine plus an argument record. A test waits for the record with waitForFile, compares
 * bytesOf it with expectedRecord, and follows the script's process with pidWritten, processExists
 * and waitUntilReaped.
 */
#include "tests/support/OpenerStandIn.h"

#include <cstdlib>
#include <thread>

namespace testenv
{
namespace
{
bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The deadline is fixed once, before the first check, so slow conditions do not stretch the
    // wait.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return true;
}

juce::String quotedForShell (const juce::String& path)
{
    // Each ' becomes '\'' (close the quote, an escaped quote, reopen it), so it's becomes
    // 'it'\''s' and the shell reads it as one word.
    return "'" + path.replace ("'", "'\\''") + "'";
}
} // namespace

namespace
{
void setPath (const juce::String& value)
{
   #if JUCE_WINDOWS
    _putenv_s ("PATH", value.toRawUTF8());
   #else
    setenv ("PATH", value.toRawUTF8(), 1);
   #endif
}
} // namespace

FirstInPath::FirstInPath (const juce::File& folder) : saved (std::getenv ("PATH"))
{
   #if JUCE_WINDOWS
    const char* const separator = ";";
   #else
    const char* const separator = ":";
   #endif
    // The folder comes first, so its scripts win over programs of the same name later in PATH.
    setPath (folder.getFullPathName() + separator + saved);
}

FirstInPath::~FirstInPath()
{
    setPath (saved);
}

void writeScript (const juce::File& file, const juce::String& body)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("#!/bin/sh\n" + body, false, false, "\n");
    file.setExecutePermission (true);
}

juce::String pidLine (const juce::File& pidFile)
{
    const auto out = quotedForShell (pidFile.getFullPathName());
    // $$ is the shell's own process id. It is written to a .tmp file and then renamed, so a reader
    // never sees a half-written number.
    return "echo $$ > " + out + ".tmp\nmv " + out + ".tmp " + out + "\n";
}

juce::String recordingBody (const juce::File& record, const juce::File& pidFile)
{
    const auto out = quotedForShell (record.getFullPathName());
    // printf '%s' writes each value literally. For the arguments "a b" and "c" the record is 2,
    // NUL, a b, NUL, c, which matches expectedRecord.
    return pidLine (pidFile) + "{ printf '%s' \"$#\"; for a in \"$@\"; do printf '\\0%s' \"$a\"; done; } > " + out + ".tmp\n"
           "mv " + out + ".tmp " + out + "\n";
}

std::string expectedRecord (const juce::StringArray& arguments)
{
    auto record = std::to_string (arguments.size());
    for (const auto& argument : arguments)
        record += '\0' + argument.toStdString();
    return record;
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // A missing or unreadable file gives an empty string, not a string built from an empty block's
    // data pointer.
    return bytes.getSize() == 0 ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

bool waitForFile (const juce::File& file, int timeoutMs)
{
    return waitUntil ([&] { return file.existsAsFile(); }, timeoutMs);
}

int pidWritten (const juce::File& pidFile)
{
    // An empty or missing file gives 0.
    return pidFile.loadFileAsString().trim().getIntValue();
}

bool processExists (int pid)
{
    // This reads the Linux /proc tree; /proc/<pid> stays until the process is reaped. A pid of 0
    // (nothing written) counts as no process.
    return pid > 0 && juce::File ("/proc/" + juce::String (pid)).isDirectory();
}

bool waitUntilReaped (int pid, int timeoutMs)
{
    return waitUntil ([pid] { return ! processExists (pid); }, timeoutMs);
}
} // namespace testenv
