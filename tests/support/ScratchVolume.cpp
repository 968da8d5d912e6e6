/*
 * Mounts a size-limited tmpfs over one folder so tests can fill or freeze a disk. Each step that
 * fails leaves its reason in problem.
 */
#include "tests/support/ScratchVolume.h"

#include "tests/support/SignedFixtures.h"

namespace testenv
{
ScratchVolume::ScratchVolume (const juce::File& folderToCover, int kibibytes) : folder (folderToCover)
{
    // The namespace of run-isolated.sh ends with the run, taking any mount a crashed test left.
    available = juce::SystemStats::getEnvironmentVariable ("PLUGDOCK_ISOLATED", {}) == "1";
    if (! available)
    {
        problem = "needs the private mount namespace of tests/support/run-isolated.sh";
        return;
    }

    folder.createDirectory();
    juce::String output;
    // The size is given in kibibytes with a k suffix, so 512 gives size=512k. Mode 0755 sets the
    // permissions of the mount's root.
    mounted = runCommand ({ "mount", "-t", "tmpfs", "-o", "size=" + juce::String (kibibytes) + "k,mode=0755",
                            "plugdock-scratch", folder.getFullPathName() }, &output) == 0;
    if (! mounted)
        problem = "mount failed: " + output;
}

ScratchVolume::~ScratchVolume()
{
    if (mounted)
        runCommand ({ "umount", "--lazy", folder.getFullPathName() });
}

bool ScratchVolume::makeReadOnly()
{
    juce::String output;
    // When nothing is mounted, the remount is not run and problem gets an empty output.
    const bool done = mounted && runCommand ({ "mount", "-o", "remount,ro", folder.getFullPathName() }, &output) == 0;
    if (! done)
        problem = "read-only remount failed: " + output;
    return done;
}
} // namespace testenv
