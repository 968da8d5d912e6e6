#include "tests/support/TestEnvironment.h"

#include <cstdlib>

namespace juce
{
// One step of JUCE's message loop, defined by JUCE's message code for Linux and for Windows: every
// dispatch loop of JUCE is made of it. JUCE is built without modal loops (the shipped program has
// no use for them), so MessageManager::runDispatchLoopUntil does not exist and the tests pump
// the queue with this step, as that function would.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testenv
{
namespace
{
    juce::File& runFolder()
    {
        static juce::File folder;
        return folder;
    }
} // namespace

// On Windows the known folders come from the system, not the environment: the Windows tests run
// in a Wine prefix of their own build tree, which stands in for the user's profile.
void isolateUserFolders()
{
    auto base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("plugdock-tests-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                   + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
    base.getChildFile ("home").createDirectory();
    base.getChildFile ("data").createDirectory();
    runFolder() = base;

#ifndef _WIN32
    setenv ("HOME", base.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", base.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", base.getChildFile ("home/.config").getFullPathName().toRawUTF8(), 1);
#endif
}

void removeIsolatedFolders()
{
    if (runFolder() != juce::File())
        runFolder().deleteRecursively (false);
}

juce::File fakeHome() { return runFolder().getChildFile ("home"); }

TempFolder::TempFolder()
    : folder (juce::File::createTempFile ("plugdock-test"))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively (false);
}

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}
} // namespace testenv
