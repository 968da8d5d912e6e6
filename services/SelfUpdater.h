// Watches the installer while it fetches the manager's own update, and hands the verified file
// to the user when the update is applied.
#pragma once

#include "services/Installer.h"
#include "services/UpdateDelivery.h"

#include <functional>

namespace dock
{
/** The manager's self-update. Every operation runs on the message thread. */
class SelfUpdater : public juce::Timer
{
public:
    /** Asks the application to quit. */
    using QuitRequest = std::function<void()>;

    /** Drives the given installer, which must outlive this object. */
    explicit SelfUpdater (Installer& installerToUse);
    ~SelfUpdater() override;

    /** Has the installer fetch and verify the offered file into the update folder and starts
        watching the job. On refusal answers false with the reason in error. */
    bool startDownload (const AppUpdateInfo& offer, juce::String& error);

    /** Updates the flags from the installer's state while a download is watched. */
    void poll();

    /** Copies the verified file into the user's Downloads folder, shows it there and asks the
        application to quit. On refusal answers false with the reason in error. */
    bool apply (juce::String& error);

    /** Forgets a ready file; a running download goes on. */
    void skip();

    /** Deletes the ".pkg" and ".exe" files lying directly in the update folder. */
    static void purgeUpdateFolder();

    bool isBusy() const noexcept { return busy; }
    bool isReady() const noexcept { return ready; }
    const AppUpdateInfo& getOffered() const noexcept { return offered; }
    const juce::File& getReadyFile() const noexcept { return readyFile; }

    /** Replaces how the application is asked to quit (by default the running JUCE application's
        systemRequestedQuit, when there is one). */
    void setQuitRequest (QuitRequest quitToUse);

    /** Replaces how the delivered copy is shown (revealInFileManager by default). */
    void setRevealer (FileRevealer revealerToUse);

    static constexpr int pollIntervalMs = 200;

    void timerCallback() override;

private:
    Installer* installer;
    AppUpdateInfo offered;
    juce::File readyFile;
    bool busy = false;
    bool ready = false;
    QuitRequest quit;
    FileRevealer revealer;

    static void quitApplication();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelfUpdater)
};
} // namespace dock
