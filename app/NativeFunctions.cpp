/*
 * Implements the bodies behind the page's native functions. Each one checks how many arguments
 * came and converts them with the var conversions. It then calls one service reached through the
 * controller and turns the outcome into the page's answer through Answers. Functions that finish
 * later take a Completion and call it from the service's callback instead of returning. The
 * helpers in the anonymous namespace keep the window resizing and the known-product lookup out of
 * the public bodies.
 */
#include "app/NativeFunctions.h"

#include "app/Answers.h"
#include "app/HelpLinks.h"
#include "app/Launchers.h"
#include "app/ManagerController.h"
#include "app/ProductFetchRules.h"
#include "services/AppInfo.h"
#include "services/DismissedNoticeStore.h"
#include "services/Installer.h"
#include "services/JsonDocument.h"
#include "services/KnownProducts.h"
#include "services/PluginScan.h"
#include "services/SelfUpdater.h"

namespace NativeFunctions
{
namespace
{
// Clamps one side to minEditorSize..maxEditorSize: 100 gives 320, 5000 gives 2400, and 800 stays
// 800.
int editorSide (const juce::var& value)
{
    // Held inside the int range before the clamp: the page may send any number or text.
    return juce::jlimit (minEditorSize, maxEditorSize, dock::json::asInteger (value));
}

/** Gives the window's content area this size, keeping the window's position; nothing when the
    window is gone. */
void applyEditorSize (juce::Component::SafePointer<juce::DocumentWindow> window, int width, int height)
{
    auto* target = window.getComponent();

    if (target == nullptr)
        return;

    // The border is the frame around the content component, so adding it gives the content area,
    // not the whole window, the asked size. For example, content of 560×640 with a 30-pixel top
    // border and no other borders gives a 560×670 window.
    const auto border = target->getContentComponentBorder();
    target->setBounds (target->getX(), target->getY(),
                       width + border.getLeft() + border.getRight(),
                       height + border.getTop() + border.getBottom());
}

/** The plan for a known product; none for an unknown slug. */
std::optional<dock::Uninstall::Plan> planFor (const juce::String& slug)
{
    // Only slugs in the known-product table have a bundle id to plan from, and the plan covers the
    // system's plug-in folders.
    const auto* known = dock::findKnownProduct (slug);

    if (known == nullptr)
        return std::nullopt;

    return dock::Uninstall::makePlan (known->bundleId, dock::getPluginFolders());
}

/** Queues the uninstall of a known product; for an unknown slug calls the callback at once. */
void startUninstall (ManagerController& controller, const juce::String& slug, dock::Uninstall::Callback onUninstallFinished)
{
    const auto* known = dock::findKnownProduct (slug);

    if (known == nullptr)
    {
        // A default result carrying only the text is handed over before returning, so the page's
        // completion still fires on this path.
        dock::Uninstall::Result unknown;
        unknown.message = unknownProductText;
        onUninstallFinished (unknown);
        return;
    }

    // The job runs on the controller's uninstall pool; the callback is moved in and gets the
    // result when the job finishes.
    dock::Uninstall::start (controller.uninstallPool, known->bundleId, known->displayName, std::move (onUninstallFinished));
}
} // namespace

juce::var getStateNative (ManagerController& controller)
{
    return Answers::uiState (controller);
}

juce::var openUrlNative (const Arguments& args)
{
    const auto address = args.size() >= 1 ? args[0].toString() : juce::String();
    const bool ok = address.startsWith ("https://");

    if (ok)
        Launchers::get().openInBrowser (address);

    return ok;
}

void contactSupportNative (Completion done)
{
    // The support address depends on the operating system's name, and the lambda forwards the
    // system's verdict to the page's completion.
    Launchers::get().openMail (dock::help::supportMailAddress (juce::SystemStats::getOperatingSystemName()),
                               [done = std::move (done)] (bool taken) { done (taken); });
}

void refreshCatalogNative (ManagerController& controller, Completion done)
{
    // done is copied into the callback, which turns the index's result into the page's answer once
    // the refresh ends.
    controller.releaseIndex.refresh ([done] (dock::ReleaseIndex::Result result)
                                     {
                                         done (Answers::catalogRefresh (result));
                                     });
}

juce::var dismissNoticeNative (ManagerController& controller, const Arguments& args)
{
    if (args.size() >= 1)
        dock::recordDismissedNotice (controller.dismissedNotices, args[0].toString());

    return true;
}

juce::var startInstallNative (ManagerController& controller, const Arguments& args)
{
    if (args.size() < 1)
        return {};

    return ProductFetchRules::startInstallOrDownload (controller, args[0].toString(), ProductFetchRules::Mode::install);
}

juce::var startDownloadNative (ManagerController& controller, const Arguments& args)
{
    if (args.size() < 1)
        return {};

    return ProductFetchRules::startInstallOrDownload (controller, args[0].toString(), ProductFetchRules::Mode::download);
}

juce::var startAppUpdateNative (ManagerController& controller)
{
    // The offer is the manager entry of the current catalogue snapshot. On refusal the
    // self-updater fills refusal with the text shown to the user; otherwise the answer names the
    // offered version.
    const auto offer = controller.releaseIndex.getSnapshot().manager;
    juce::String refusal;

    if (! controller.selfUpdater.startDownload (offer, refusal))
        return Answers::errorResult (refusal);

    return Answers::startedResult (offer.version);
}

juce::var applyAppUpdateNative (ManagerController& controller)
{
    juce::String refusal;

    if (! controller.selfUpdater.apply (refusal))
        return Answers::errorResult (refusal);

    return Answers::plainSuccess();
}

juce::var skipAppUpdateNative (ManagerController& controller)
{
    controller.selfUpdater.skip();
    return Answers::plainSuccess();
}

juce::var cancelInstallNative (ManagerController& controller, const Arguments& args)
{
    if (args.size() < 1)
        return {};

    controller.installer.cancel();
    return Answers::plainSuccess();
}

juce::var getInstallStateNative (ManagerController& controller)
{
    return Answers::installState (controller.installer.getState());
}

juce::var uninstallPlanNative (const Arguments& args)
{
    if (args.size() < 1)
        return {};

    return Answers::uninstallPlan (planFor (args[0].toString()));
}

void uninstallProductNative (ManagerController& controller, const Arguments& args, Completion done)
{
    if (args.size() < 1)
    {
        done ({});
        return;
    }

    // Wraps done so the result reaches the page in the form Answers gives it, whether it comes
    // later from the pool or at once for an unknown slug.
    startUninstall (controller, args[0].toString(), [done] (dock::Uninstall::Result result)
                    {
                        done (Answers::uninstallResult (result));
                    });
}

juce::var getPluginVersionNative()
{
    return juce::String (dock::appVersion);
}

juce::var getUiSettingsNative()
{
    return Answers::uiSettings();
}

juce::var setEditorSizeNative (juce::Component::SafePointer<juce::DocumentWindow> window, const Arguments& args)
{
    if (args.size() >= 2)
    {
        const auto width = editorSide (args[0]);
        const auto height = editorSide (args[1]);
        // Both sides are clamped before posting, so the posted call carries plain ints. The window
        // travels as a SafePointer, which reads null once the window is deleted.
        juce::MessageManager::callAsync ([window, width, height] { applyEditorSize (window, width, height); });
    }

    return true;
}
} // namespace NativeFunctions
