/*
 * startInstallOrDownload runs its checks in order: the manager must not be too old, the product
 * must be in the catalogue, a release must be picked and the release must have an installer
 * artifact. The first check that fails answers with its text. Only then is an installer request
 * built from the artifact and handed to the installer.
 */
#include "app/InstallRules.h"

#include "app/NativeFunctions.h"
#include "services/AppInfo.h"
#include "services/UpdateDelivery.h"

namespace
{
juce::var startedAnswer (const juce::String& version)
{
    auto answer = std::make_unique<juce::DynamicObject>();
    answer->setProperty ("ok", true);
    answer->setProperty ("version", version);
    return juce::var (answer.release());
}
} // namespace

juce::var InstallRules::startInstallOrDownload (ManagerController& controller, const juce::String& productId, int mode)
{
    JUCE_ASSERT_MESSAGE_THREAD
    using NativeFunctions::errorResult;

    const auto snapshot = controller.releaseIndex.getSnapshot();

    // When the manager's own update is required, every product install or download is refused.
    if (dock::getUpdateStatus (dock::appVersion, snapshot.manager) == dock::updateStatus::required)
        return errorResult (installRuleTexts::tooOld);

    const auto* product = dock::findCatalogProduct (snapshot.products, productId);
    if (product == nullptr)
        return errorResult (installRuleTexts::notInCatalogue);

    const auto* release = dock::pickRelease (*product);
    if (release == nullptr)
        return errorResult (installRuleTexts::noRelease);

    const auto* artifact = dock::findArtifact (*release);
    if (artifact == nullptr)
        return errorResult (installRuleTexts::noInstaller);

    dock::Installer::Request request;
    request.product = productId;
    request.version = release->version;
    request.url = artifact->url;
    request.sha256 = artifact->sha256;
    request.fileNameSource = artifact->filename;
    request.expectedSize = artifact->size;
    // Mode 0 becomes downloadToFolder, into the user's downloads folder and revealed there; any
    // other mode is passed through unchanged as the request kind.
    request.kind = mode != 0 ? mode : dock::Installer::downloadToFolder;

    if (request.kind == dock::Installer::downloadToFolder)
    {
        request.folder = dock::getUserDownloadsDirectory();
        request.reveal = true;
    }

    juce::String refusal;
    // start fills refusal when it declines, and that text becomes the error answer.
    if (! controller.installer.start (request, refusal))
        return errorResult (refusal);

    // The answer carries the picked release's version.
    return startedAnswer (release->version);
}
