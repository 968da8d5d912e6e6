// The window's own native-function table over real services, for tests: the functions are looked
// up by name and called the way the web view calls them, and the answer is read as the JSON text
// the page receives. Launchers, file revealers and the quit request record instead of acting.
//
//     testenv::BridgeHarness bridge (host.downloadHost());
//     EXPECT_EQ (bridge.call ("openUrl", { "http://x" }), "false");
//     auto pending = bridge.begin ("refreshCatalog");      // answered later
//     ASSERT_TRUE (bridge.waitFor (*pending));
#pragma once

#include "app/ManagerController.h"
#include "services/PluginLocation.h"

#include <functional>
#include <memory>
#include <vector>

namespace testenv
{
class BridgeHarness
{
public:
    /** One call's answers as the page would get them. */
    struct Pending
    {
        int answers = 0;
        juce::var result;
    };

    explicit BridgeHarness (const dock::DownloadHost& host);
    ~BridgeHarness();

    /** Calls a registered function and returns at once. */
    std::shared_ptr<Pending> begin (const juce::String& name, const juce::Array<juce::var>& args = {});

    /** Runs the message loop until the call has been answered (at most a minute). */
    bool waitFor (const Pending& pending, int timeoutMs = 60000);

    /** begin, waitFor, and the answer's JSON text; "<unanswered>" when no answer came, and the
        test fails when the call was answered more than once. */
    juce::String call (const juce::String& name, const juce::Array<juce::var>& args = {});

    /** The registered names, sorted. */
    juce::StringArray registeredNames() const;

    /** The JSON text of an answer, as the page receives it. */
    static juce::String json (const juce::var& answer);

    /** Loads the catalogue through "refreshCatalog"; answers the refresh's JSON. */
    juce::String refresh();

    /** The user's own plug-in folder (~/.vst3 of the test's home). */
    static juce::File userPluginFolder();

    /** A bundle folder in the folder whose Info.plist names this identifier, name and version. */
    static juce::File makeBundle (const juce::File& folder, const juce::String& fileName, const juce::String& bundleId,
                                  const juce::String& version, const juce::String& name = "Plug-in");

    /** A program signed as the maker by the run's trusted test authority, made once per process. */
    static juce::File signedInstaller();

    /** The page's argument list from any values. */
    template <typename... Values>
    static juce::Array<juce::var> args (Values... values)
    {
        juce::Array<juce::var> list;
        (list.add (juce::var (values)), ...);
        return list;
    }

    std::unique_ptr<ManagerController> controller;
    juce8::WebBrowserComponent::Options options;

    juce::StringArray openedUrls, openedMails, revealed;
    int quitRequests = 0;
    bool mailAccepted = true;

    /** With holdMailVerdicts, the mail launcher keeps each verdict callback here instead of
        answering mailAccepted at once, so a test gives the verdict itself (on the message thread). */
    bool holdMailVerdicts = false;
    std::vector<std::function<void (bool)>> heldMailVerdicts;
};
} // namespace testenv
