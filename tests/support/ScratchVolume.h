// A small file system of its own over one folder, for tests of full and read-only disks.
#pragma once

#include "services/JuceCore.h"

namespace testenv
{
/** A tmpfs of the given size mounted over a folder (made when missing) for one test, and
    unmounted when the object goes. Mounting needs root and the private mount namespace of
    tests/support/run-isolated.sh, so that nothing outside the test run ever sees the mount;
    elsewhere isAvailable is false and nothing is mounted. Linux only. */
class ScratchVolume
{
public:
    ScratchVolume (const juce::File& folder, int kibibytes);
    ~ScratchVolume();

    /** False outside run-isolated.sh: the test should be skipped (getProblem says why). */
    bool isAvailable() const { return available; }

    /** True once the file system is in place. */
    bool isMounted() const { return mounted; }

    /** Why it is not available or not mounted. */
    juce::String getProblem() const { return problem; }

    /** Mounts it again read-only, keeping its files. */
    bool makeReadOnly();

private:
    juce::File folder;
    bool available = false;
    bool mounted = false;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (ScratchVolume)
};
} // namespace testenv
