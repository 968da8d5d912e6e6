/*
 * A thread of its own flushes a growing file to the disk each time the writer reports 32 MiB more
 * than was last flushed.
 */
#include "services/DiskWriteBehind.h"

#include "platform/FileCopy.h"

namespace dock
{
DiskWriteBehind::DiskWriteBehind (const juce::File& fileBeingWritten)
    : juce::Thread ("vanto-write-behind"), path (fileBeingWritten.getFullPathName().toStdString())
{
    startThread();
}

DiskWriteBehind::~DiskWriteBehind()
{
    signalThreadShouldExit();
    // Wakes the thread from wait (-1); otherwise it would never see the exit flag.
    notify();
    // A flush of one step at most: the wait is short.
    waitForThreadToExit (-1);
}

void DiskWriteBehind::written (juce::int64 bytes)
{
    writtenBytes = bytes;
    notify();
}

void DiskWriteBehind::run()
{
    while (! threadShouldExit())
    {
        const auto written = writtenBytes.load();
        // For example, with 40 MiB reported and nothing flushed, it flushes; the next flush comes
        // at 72 MiB.
        if (written - flushedBytes < stepBytes)
        {
            wait (-1);
            continue;
        }

        flushedBytes = written;
        platform::writeBehind (path);
    }
}
} // namespace dock
