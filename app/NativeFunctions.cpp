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
using Object = juce::DynamicObject;
using Answers::errorResult;
using Answers::plainSuccess;
using Answers::textList;
using Answers::toVar;

juce::var pathList (const std::vector<juce::File>& first, const std::vector<juce::File>& second)
{
    juce::Array<juce::var> paths;
    for (const auto* files : { &first, &second })
        for (const auto& file : *files)
            paths.add (file.getFullPathName());
    return paths;
}

int editorSide (const juce::var& value)
{
    // Held inside the int range before the clamp: the page may send any number or text.
    return juce::jlimit (minEditorSize, maxEditorSize, dock::json::asInteger (value));
}
} // namespace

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
    Launchers::get().openMail (dock::help::supportMailAddress (juce::SystemStats::getOperatingSystemName()),
                               [done = std::move (done)] (bool taken) { done (taken); });
}

void handleRefreshCatalog (ManagerController& controller, Completion done)
{
    requestCatalogRefresh (controller, [done] (dock::ReleaseIndex::Result result)
                           {
                               done (completeCatalogRefresh (result));
                           });
}

void requestCatalogRefresh (ManagerController& controller, dock::ReleaseIndex::Callback onCatalogRefreshed)
{
    controller.releaseIndex.refresh (std::move (onCatalogRefreshed));
}

juce::var completeCatalogRefresh (const dock::ReleaseIndex::Result& result)
{
    auto answer = std::make_unique<Object>();
    answer->setProperty ("ok", result.ok);
    answer->setProperty ("fromCache", result.offline);
    answer->setProperty ("message", result.message);
    return toVar (std::move (answer));
}

juce::var handleDismissNotice (ManagerController& controller, const Arguments& args)
{
    if (args.size() >= 1)
        dock::recordDismissedNotice (controller.dismissedNotices, args[0].toString());

    return true;
}

juce::var startInstallNative (ManagerController& controller, const Arguments& args)
{
    if (args.size() < 1)
        return {};

    return ProductFetchRules::startInstallOrDownload (controller, args[0].toString(), 0);
}

juce::var startDownloadNative (ManagerController& controller, const Arguments& args)
{
    if (args.size() < 1)
        return {};

    return ProductFetchRules::startInstallOrDownload (controller, args[0].toString(), 1);
}

juce::var startAppUpdateNative (ManagerController& controller)
{
    const auto offer = controller.releaseIndex.getSnapshot().manager;
    juce::String refusal;

    if (! controller.selfUpdater.startDownload (offer, refusal))
        return errorResult (refusal);

    return Answers::startedResult (offer.version);
}

juce::var applyAppUpdateNative (ManagerController& controller)
{
    juce::String refusal;

    if (! controller.selfUpdater.apply (refusal))
        return errorResult (refusal);

    return plainSuccess();
}

juce::var skipAppUpdateNative (ManagerController& controller)
{
    controller.selfUpdater.skip();
    return plainSuccess();
}

juce::var cancelInstallNative (ManagerController& controller, const Arguments& args)
{
    if (args.size() < 1)
        return {};

    cancelRunningInstall (controller);
    return plainSuccess();
}

void cancelRunningInstall (ManagerController& controller)
{
    controller.installer.cancel();
}

juce::var handleGetInstallState (ManagerController& controller)
{
    return dock::getInstallStateJson (controller.installer.getState());
}

juce::var uninstallPlanNative (const Arguments& args)
{
    if (args.size() < 1)
        return {};

    return buildUninstallPlan (args[0].toString());
}

juce::var buildUninstallPlan (const juce::String& slug)
{
    auto answer = std::make_unique<Object>();
    const auto* known = dock::findKnownProduct (slug);

    if (known == nullptr)
    {
        answer->setProperty ("count", 0);
        return toVar (std::move (answer));
    }

    const auto plan = dock::Uninstall::makePlan (known->bundleId, dock::getPluginFolders());
    answer->setProperty ("count", static_cast<int> (plan.userCopies.size() + plan.systemCopies.size()));
    answer->setProperty ("needsPassword", ! plan.systemCopies.empty());
    answer->setProperty ("paths", pathList (plan.userCopies, plan.systemCopies));
    answer->setProperty ("skipped", textList (plan.skipped));
    return toVar (std::move (answer));
}

void uninstallProductNative (ManagerController& controller, const Arguments& args, Completion done)
{
    if (args.size() < 1)
    {
        done ({});
        return;
    }

    startUninstall (controller, args[0].toString(), [done] (dock::Uninstall::Result result)
                    {
                        done (completeUninstall (result));
                    });
}

void startUninstall (ManagerController& controller, const juce::String& slug, dock::Uninstall::Callback onUninstallFinished)
{
    const auto* known = dock::findKnownProduct (slug);

    if (known == nullptr)
    {
        dock::Uninstall::Result unknown;
        unknown.message = unknownProductText;
        onUninstallFinished (unknown);
        return;
    }

    dock::Uninstall::start (controller.uninstallPool, known->bundleId, known->displayName, std::move (onUninstallFinished));
}

juce::var completeUninstall (const dock::Uninstall::Result& result)
{
    auto answer = std::make_unique<Object>();
    answer->setProperty ("ok", result.ok);
    answer->setProperty ("cancelled", result.cancelled);
    answer->setProperty ("removed", result.removed);
    answer->setProperty ("message", result.message);
    answer->setProperty ("failed", textList (result.failed));
    return toVar (std::move (answer));
}

juce::var getPluginVersionNative()
{
    return juce::String (dock::appVersion);
}

juce::var getUiSettingsNative()
{
    auto settings = std::make_unique<Object>();
    settings->setProperty ("uiScale", 1.0);
    settings->setProperty ("contrast", "high");
    settings->setProperty ("theme", "white");
    return toVar (std::move (settings));
}

juce::var setEditorSizeNative (juce::Component::SafePointer<juce::DocumentWindow> window, const Arguments& args)
{
    if (args.size() >= 2)
    {
        const auto width = editorSide (args[0]);
        const auto height = editorSide (args[1]);
        juce::MessageManager::callAsync ([window, width, height] { applyEditorSize (window, width, height); });
    }

    return true;
}

void applyEditorSize (juce::Component::SafePointer<juce::DocumentWindow> window, int width, int height)
{
    auto* target = window.getComponent();

    if (target == nullptr)
        return;

    const auto border = target->getContentComponentBorder();
    target->setBounds (target->getX(), target->getY(),
                       width + border.getLeft() + border.getRight(),
                       height + border.getTop() + border.getBottom());
}
} // namespace NativeFunctions
