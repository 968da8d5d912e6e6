/*
 * Checks a product request against the catalogue snapshot in a fixed order: too-old manager,
 * unknown product, no release, no artifact. The first refusal's text is returned. Otherwise it
 * fills an installer request from the chosen release and artifact and starts it.
 */
#include "app/ProductFetchRules.h"

#include "app/Answers.h"
#include "app/ManagerController.h"
#include "services/AppInfo.h"
#include "services/Catalog.h"
#include "services/Installer.h"
#include "services/InstallerFolders.h"
#include "services/ReleaseIndex.h"
#include "services/UpdateDelivery.h"

juce::var ProductFetchRules::startInstallOrDownload (ManagerController& controller, const juce::String& productId, Mode /* either: the same job */)
{
    JUCE_ASSERT_MESSAGE_THREAD
    using Answers::errorResult;

    // This is a local copy, so the pointers found into it below stay valid until the request has
    // copied their fields.
    const auto snapshot = controller.releaseIndex.getSnapshot();

    // This is checked before the lookup, so even an unknown product answers tooOld while a
    // required update is pending.
    if (dock::getUpdateStatus (dock::appVersion, snapshot.manager) == dock::UpdateStatus::required)
        return errorResult (productFetchTexts::tooOld);

    const auto* product = dock::findCatalogProduct (snapshot.products, productId);
    if (product == nullptr)
        return errorResult (productFetchTexts::notInCatalogue);

    const auto* release = dock::pickRelease (*product);
    if (release == nullptr)
        return errorResult (productFetchTexts::noRelease);

    const auto* artifact = dock::findArtifact (*release);
    if (artifact == nullptr)
        return errorResult (productFetchTexts::noInstaller);

    dock::Installer::Request request;
    request.product = productId;
    request.version = release->version;
    request.url = artifact->url;
    request.sha256 = artifact->sha256;
    request.fileNameSource = artifact->filename;
    request.expectedSize = artifact->size;
    request.kind = dock::Installer::Kind::downloadToFolder;

    if (request.kind == dock::Installer::Kind::downloadToFolder)
    {
        request.folder = dock::getUserDownloadsDirectory();
        request.reveal = true;
    }

    juce::String refusal;
    // On refusal the installer fills refusal, which is passed to the page unchanged.
    if (! controller.installer.start (request, refusal))
        return errorResult (refusal);

    return Answers::startedResult (release->version);
}
