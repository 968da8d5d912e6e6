// A file that another thread is still writing, put on the disk in steps by a thread of its own:
// neither the writer nor the thread that hashes the file waits for the disk, and the flush once the
// file is complete has only the tail left (a disk told only at the end writes it all then).
#pragma once

#include "services/JuceCore.h"

#include <atomic>
#include <string>

namespace dock
{
class DiskWriteBehind : private juce::Thread
{
public:
    /** Starts the thread ("vanto-write-behind") for the file. */
    explicit DiskWriteBehind (const juce::File& fileBeingWritten);

    /** Ends the thread once a flush under way is done. */
    ~DiskWriteBehind() override;

    /** The writer has written this many bytes from the file's start. Any thread. */
    void written (juce::int64 bytes);

private:
    void run() override;

    const std::string path;
    std::atomic<juce::int64> writtenBytes { 0 };
    juce::int64 flushedBytes = 0; // the thread's own

    static constexpr juce::int64 stepBytes = 32 << 20;

    JUCE_DECLARE_NON_COPYABLE (DiskWriteBehind)
};
} // namespace dock
