/*
 * Builds a manager controller over the given host and takes the window's native-function table
 * from its browser options, then replaces the process-wide launchers, both revealers and the quit
 * request with recorders on this object. begin looks a function up by name and gives it a callback
 * that counts answers into a shared Pending; waitFor pumps the message loop until one arrives;
 * call does both and returns the answer as one-line JSON. The destructor drops the controller
 * before it restores the system launchers.
 */
#include "tests/support/BridgeHarness.h"

#include "app/Launchers.h"
#include "app/ManagerWindow.h"
#include "services/ReleaseIndex.h"
#include "tests/support/PluginBundleFixture.h"
#include "tests/support/SignedFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace testenv
{
BridgeHarness::BridgeHarness (const dock::DownloadHost& host)
    : controller (std::make_unique<ManagerController> (host)),
      options (ManagerWindow::browserOptionsFor (*controller, nullptr))
{
    Launchers::get().openInBrowser = [this] (const juce::String& address) { openedUrls.add (address); };
    Launchers::get().openMail = [this] (const juce::String& address, Launchers::MailVerdict onVerdict)
    {
        openedMails.add (address);

        // Held callbacks let a test give the verdict later; otherwise the verdict is mailAccepted
        // at once.
        if (holdMailVerdicts)
            heldMailVerdicts.push_back (std::move (onVerdict));
        else
            onVerdict (mailAccepted);
    };
    const auto reveal = [this] (const juce::File& file) { revealed.add (file.getFullPathName()); };
    controller->installer.setRevealer (reveal);
    controller->selfUpdater.setRevealer (reveal);
    // Counts quit requests instead of quitting, so tests can check how many were made.
    controller->selfUpdater.setQuitRequest ([this] { ++quitRequests; });
}

BridgeHarness::~BridgeHarness()
{
    // The controller is released while the recording launchers are still installed.
    controller.reset();
    // The launchers are process-wide and the recorders capture this, so they must be replaced
    // before the harness is gone.
    Launchers::get() = Launchers::system();
}

std::shared_ptr<BridgeHarness::Pending> BridgeHarness::begin (const juce::String& name, const juce::Array<juce::var>& args)
{
    auto pending = std::make_shared<Pending>();
    const auto& functions = options.getNativeFunctions();
    // The lookup is by exact name; a missing one adds a non-fatal failure and leaves the Pending
    // unanswered.
    const auto found = functions.find (juce::Identifier (name));

    if (found == functions.end())
    {
        ADD_FAILURE() << "no native function " << name;
        return pending;
    }

    // The callback holds the Pending through a shared pointer, so an answer arriving after the
    // caller let go still writes valid memory; a repeated answer raises the count and overwrites
    // result.
    found->second (args, [pending] (juce::var result)
                   {
                       ++pending->answers;
                       pending->result = result;
                   });
    return pending;
}

bool BridgeHarness::waitFor (const Pending& pending, int timeoutMs)
{
    return pumpMessagesUntil ([&pending] { return pending.answers > 0; }, timeoutMs);
}

juce::String BridgeHarness::call (const juce::String& name, const juce::Array<juce::var>& args)
{
    const auto pending = begin (name, args);

    if (! waitFor (*pending))
        return "<unanswered>";

    // On repeated answers, result holds the last one.
    EXPECT_EQ (pending->answers, 1) << name << " answered more than once";
    return json (pending->result);
}

juce::StringArray BridgeHarness::registeredNames() const
{
    juce::StringArray names;
    for (const auto& entry : options.getNativeFunctions())
        names.add (entry.first.toString());
    // The sort is case-sensitive.
    names.sort (false);
    return names;
}

juce::String BridgeHarness::json (const juce::var& answer)
{
    // True keeps the JSON on one line, as the tests' expected strings are written.
    return juce::JSON::toString (answer, true);
}

juce::String BridgeHarness::refresh()
{
    return call ("refreshCatalog");
}

juce::File BridgeHarness::signedInstaller()
{
    return testenv::signedInstaller (20000);
}

juce::File BridgeHarness::userPluginFolder()
{
    return fakeHome().getChildFile (".vst3");
}

juce::File BridgeHarness::makeBundle (const juce::File& folder, const juce::String& fileName, const juce::String& bundleId,
                                      const juce::String& version, const juce::String& name)
{
    return testenv::makePluginBundle (folder.getChildFile (fileName), bundleId, version, name);
}
} // namespace testenv
