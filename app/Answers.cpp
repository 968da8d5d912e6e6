/*
 * Turns service records into the juce::var objects the page reads: the catalogue snapshot, scanned
 * plug-in groups, installer state, and uninstall plans and results. uiState is the main path. It
 * takes one catalogue snapshot and one folder scan, then productList merges catalogue products
 * with installed groups and appends installed groups the catalogue does not list as orphan
 * entries. appUpdateObject and noticeObject then add the manager's own update and at most one
 * notice banner. Cached mascot and banner files are addressed under the page-contract folders,
 * with a "?v=" query built from their last-write seconds.
 */
#include "app/Answers.h"

#include "app/HelpLinks.h"
#include "app/ManagerController.h"
#include "services/AppInfo.h"
#include "services/DataDirectory.h"
#include "services/DismissedNoticeStore.h"
#include "services/KnownProducts.h"
#include "services/Notices.h"
#include "services/PluginScan.h"
#include "services/SelfUpdater.h"
#include "services/UpdateDelivery.h"
#include "services/Versions.h"

#include "PageContract.h"

namespace
{
using Object = juce::DynamicObject;

// Hands the object to the var, which reference-counts it from here on; the release keeps the
// unique_ptr from deleting it as well.
juce::var toVar (std::unique_ptr<Object> object)
{
    return juce::var (object.release());
}

/** An object with these members, in this order. */
juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto object = std::make_unique<Object>();
    // setProperty on a name already set replaces the value in place, so a repeated name keeps its
    // first position and takes the last value.
    for (const auto& [name, value] : members)
        object->setProperty (name, value);
    return toVar (std::move (object));
}

/** The texts as an array of strings, in their order. */
juce::var textList (const juce::StringArray& texts)
{
    juce::Array<juce::var> list;
    for (const auto& text : texts)
        list.add (text);
    return list;
}

// The full paths of first's files, then second's, as one flat array; uninstallPlan passes user
// copies before system copies.
juce::var pathList (const std::vector<juce::File>& first, const std::vector<juce::File>& second)
{
    juce::Array<juce::var> paths;
    for (const auto* files : { &first, &second })
        for (const auto& file : *files)
            paths.add (file.getFullPathName());
    return paths;
}

// ---- the install state ----

bool isRunningStage (dock::Installer::Stage stage)
{
    // Depends on the enumerators' declared order: downloading, installing and any stage declared
    // between them count as running.
    return stage >= dock::Installer::Stage::downloading && stage <= dock::Installer::Stage::installing;
}

// Progress for the page. It is 1 when done, and received/total clamped to 0..1 while downloading
// with a positive total; for example, 250 of 1000 gives 0.25. Every other case gives -1, including
// a download whose total is 0 or less.
double fractionOf (const dock::Installer::State& state)
{
    if (state.stage == dock::Installer::Stage::done)
        return 1.0;
    if (state.stage == dock::Installer::Stage::downloading && state.total > 0)
        return juce::jlimit (0.0, 1.0, (double) state.received / (double) state.total);
    return -1.0;
}

// ---- the UI state ----

/** The product's latest stable version, else its latest beta one (which may be empty). */
juce::String latestVersionOf (const dock::CatalogProduct& product)
{
    return product.latestStable.isNotEmpty() ? product.latestStable : product.latestBeta;
}

/** True when the product has a latest beta version and no latest stable one. */
bool isBetaOnly (const dock::CatalogProduct& product)
{
    return product.latestStable.isEmpty() && product.latestBeta.isNotEmpty();
}

/** The word of an update status: "required", "available", "upToDate" or "unknown". */
juce::String updateStateWord (dock::UpdateStatus status)
{
    switch (status)
    {
        case dock::UpdateStatus::required:  return "required";
        case dock::UpdateStatus::available: return "available";
        case dock::UpdateStatus::upToDate:  return "upToDate";
        case dock::UpdateStatus::unknown:   break;
    }
    return "unknown";
}

/** A file's last-write time in whole seconds since 1970 (0 when it cannot be read). */
juce::int64 lastWriteSeconds (const juce::File& file)
{
    // Clamping to 0 before the division keeps a time before 1970 from giving a negative count; for
    // example, 5,999 ms gives 5 seconds.
    return juce::jmax ((juce::int64) 0, file.getLastModificationTime().toMilliseconds()) / 1000;
}

/** The group whose bundle identifier is this one; the later in scan order should two match. */
const dock::PluginGroup* findGroup (const std::vector<dock::PluginGroup>& groups, const juce::String& bundleId)
{
    const dock::PluginGroup* found = nullptr;
    for (const auto& group : groups)
        if (group.bundleId == bundleId)
            found = &group;
    return found;
}

// The first known product with this bundle id, or null; productList uses it to map an installed
// group back to a catalogue id.
const dock::KnownProduct* findKnownByBundleId (const juce::String& bundleId)
{
    for (const auto& known : dock::knownProducts())
        if (known.bundleId == bundleId)
            return &known;
    return nullptr;
}

juce::var locationObject (const dock::PluginLocation& location)
{
    auto object = std::make_unique<Object>();
    // Any format other than vst3 is written as "AU", and any scope other than system as "User".
    object->setProperty ("format", location.format == dock::PluginFormat::vst3 ? "VST3" : "AU");
    object->setProperty ("scope", location.scope == dock::PluginScope::system ? "System" : "User");
    object->setProperty ("version", location.version);
    object->setProperty ("path", location.path.getFullPathName());
    return toVar (std::move (object));
}

/** A cached file of the product; only a file lying directly in the folder counts, so an id from the
    catalogue that names a path elsewhere finds nothing. */
bool isCachedFile (const juce::File& file, const juce::File& folder)
{
    return file.existsAsFile() && file.getParentDirectory() == folder;
}

// Both addresses share one version, the later of the two files' write times, so a change to either
// file changes both query strings.
void setMascotAddresses (Object& entry, const juce::String& productId)
{
    const auto folder = dock::getMascotsDirectory();
    const auto image = folder.getChildFile (productId + ".svg");
    const auto module = folder.getChildFile (productId + ".mjs");
    const auto version = juce::String (juce::jmax (lastWriteSeconds (image), lastWriteSeconds (module)));

    // A product without a cached file gets an empty string, not a missing member, so both members
    // are always present. A file outside the mascots folder does not count.
    entry.setProperty ("mascot", isCachedFile (image, folder) ? juce::String (dock::pageContract::mascotsFolder) + productId + ".svg?v=" + version : juce::String());
    entry.setProperty ("mascotModule", isCachedFile (module, folder) ? juce::String (dock::pageContract::mascotsFolder) + productId + ".mjs?v=" + version : juce::String());
}

// Both branches set the same six members. With no group, the product reads as not installed, with
// no version and no locations.
void setInstallState (Object& entry, const dock::CatalogProduct& product, const dock::PluginGroup* group)
{
    if (group == nullptr)
    {
        entry.setProperty ("installed", false);
        entry.setProperty ("installedVersion", juce::var());
        entry.setProperty ("duplicate", false);
        entry.setProperty ("conflict", false);
        entry.setProperty ("update", false);
        entry.setProperty ("locations", juce::Array<juce::var>());
        return;
    }

    // The update test uses installedVersionForUpdate rather than the highest copy. For example, if
    // that returns 1.2 and latest is 1.4, update is true and 1.2 is shown; if it returns 1.4,
    // there is no update and the highest copy's version is shown.
    const auto lowest = dock::installedVersionForUpdate (*group);
    const auto latest = latestVersionOf (product);
    // An empty latest (neither stable nor beta) never counts as an update.
    const bool update = latest.isNotEmpty() && dock::compareVersions (lowest, latest) < 0;

    juce::Array<juce::var> locations;
    for (const auto& location : group->locations)
        locations.add (locationObject (location));

    entry.setProperty ("installed", true);
    entry.setProperty ("installedVersion", update ? lowest : dock::highestInstalledVersion (*group));
    entry.setProperty ("duplicate", dock::hasDuplicateFormat (*group));
    entry.setProperty ("conflict", dock::hasVersionConflict (*group));
    entry.setProperty ("update", update);
    entry.setProperty ("locations", locations);
}

// Builds one catalogue entry: its texts, links, mascot addresses, latest version and channel, then
// the install state of the matching group.
juce::var catalogEntry (const dock::CatalogProduct& product, const std::vector<dock::PluginGroup>& groups)
{
    auto entry = std::make_unique<Object>();
    entry->setProperty ("id", product.id);
    entry->setProperty ("name", product.name);
    entry->setProperty ("tagline", product.tagline);
    setMascotAddresses (*entry, product.id);
    entry->setProperty ("mascotMotion", product.mascotMotion);
    entry->setProperty ("landingUrl", product.landingUrl);
    entry->setProperty ("shopUrl", product.shopUrl);
    entry->setProperty ("latest", latestVersionOf (product));
    entry->setProperty ("latestChannel", isBetaOnly (product) ? "beta" : "stable");

    const auto* known = dock::findKnownProduct (product.id);
    // A catalogue product finds its installed group only through the known-product table, so a
    // product id with no known entry always shows as not installed.
    setInstallState (*entry, product, known != nullptr ? findGroup (groups, known->bundleId) : nullptr);
    return toVar (std::move (entry));
}

// An installed group the catalogue does not list. It takes the known slug and display name when
// its bundle id is known, else the bundle id and the group's own name. It carries no mascot,
// latest or locations members, and update is always false.
juce::var orphanEntry (const dock::PluginGroup& group, const dock::KnownProduct* known)
{
    auto entry = std::make_unique<Object>();
    entry->setProperty ("id", known != nullptr ? known->slug : group.bundleId);
    entry->setProperty ("name", known != nullptr ? known->displayName : group.name);
    entry->setProperty ("tagline", juce::String());
    entry->setProperty ("installed", true);
    entry->setProperty ("installedVersion", dock::highestInstalledVersion (group));
    entry->setProperty ("duplicate", dock::hasDuplicateFormat (group));
    entry->setProperty ("conflict", dock::hasVersionConflict (group));
    entry->setProperty ("update", false);
    entry->setProperty ("orphan", true);
    return toVar (std::move (entry));
}

// Catalogue products come first in catalogue order, then orphans in scan order. A group is skipped
// when its id (the known slug, else the bundle id) is a catalogue id, because catalogEntry already
// covers it. Two unlisted groups with the same id both appear, since listedIds holds only
// catalogue ids.
juce::var productList (const dock::CatalogSnapshot& snapshot, const std::vector<dock::PluginGroup>& groups)
{
    juce::Array<juce::var> products;
    juce::StringArray listedIds;

    for (const auto& product : snapshot.products)
    {
        products.add (catalogEntry (product, groups));
        listedIds.add (product.id);
    }

    for (const auto& group : groups)
    {
        const auto* known = findKnownByBundleId (group.bundleId);
        const auto id = known != nullptr ? known->slug : group.bundleId;

        if (! listedIds.contains (id))
            products.add (orphanEntry (group, known));
    }

    return products;
}

juce::var appUpdateObject (const dock::AppUpdateInfo& offer, dock::SelfUpdater& selfUpdater)
{
    auto update = std::make_unique<Object>();
    // The state word compares the compiled-in appVersion with the offer from the snapshot.
    update->setProperty ("state", updateStateWord (dock::getUpdateStatus (dock::appVersion, offer)));
    update->setProperty ("version", offer.version);
    update->setProperty ("released", offer.released);
    update->setProperty ("size", (double) offer.size);
    // poll runs before busy and ready are read, so both flags come from the same fresh check
    // within this answer.
    selfUpdater.poll();
    update->setProperty ("busy", selfUpdater.isBusy());
    update->setProperty ("ready", selfUpdater.isReady());
    update->setProperty ("changelog", textList (offer.changelog));
    return toVar (std::move (update));
}

juce::var noticeObject (const std::vector<dock::Notice>& notices, const juce::StringArray& dismissedIds)
{
    const auto now = juce::Time::currentTimeMillis();
    // pickNotice chooses using the dismissed ids and the current time in milliseconds.
    const auto* notice = dock::pickNotice (notices, dismissedIds, now);

    if (notice == nullptr)
        return {};

    const auto folder = dock::getBannersDirectory();
    const auto banner = folder.getChildFile (notice->id + ".svg");

    // A notice whose banner is not cached directly in the banners folder answers void, just like
    // no notice at all, rather than an object without an image.
    if (! isCachedFile (banner, folder))
        return {};

    auto object = std::make_unique<Object>();
    object->setProperty ("id", notice->id);
    object->setProperty ("image", juce::String (dock::pageContract::bannersFolder) + notice->id + ".svg?v=" + juce::String (lastWriteSeconds (banner)));
    object->setProperty ("url", notice->url.startsWith ("https://") ? notice->url : juce::String());
    return toVar (std::move (object));
}
} // namespace

juce::var Answers::uiState (ManagerController& controller)
{
    // Scans the system's own plug-in folders; the overload below lets a caller scan other folders.
    return uiState (controller, dock::getPluginFolders());
}

juce::var Answers::uiState (ManagerController& controller, const std::vector<dock::PluginFolder>& pluginFolders)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto snapshot = controller.releaseIndex.getSnapshot();
    // The snapshot is taken once here, so products, app update, notice and catalogReady all come
    // from the same catalogue state.
    const auto groups = dock::scanInstalledPlugins (pluginFolders, dock::knownBundleIds());

    auto state = std::make_unique<Object>();
    state->setProperty ("products", productList (snapshot, groups));
    state->setProperty ("appUpdate", appUpdateObject (snapshot.manager, controller.selfUpdater));
    state->setProperty ("notice", noticeObject (snapshot.notices, controller.dismissedNotices.ids));
    // catalogReady is true only once the snapshot holds at least one product; an empty catalogue
    // reads as not ready.
    state->setProperty ("catalogReady", ! snapshot.products.empty());
    state->setProperty ("fetchedAt", snapshot.fetchedAt);
    state->setProperty ("appVersion", dock::appVersion);
    state->setProperty ("buildStamp", dock::buildStamp());
    state->setProperty ("downloadsUrl", dock::help::downloadsUrl());
    state->setProperty ("supportMail", dock::help::supportMail());
    return toVar (std::move (state));
}

juce::var Answers::installState (const dock::Installer::State& state)
{
    // The byte counts are cast to double before they are stored in the var.
    return objectOf ({ { "stage", dock::stageName (state.stage) },
                       { "running", isRunningStage (state.stage) },
                       { "product", state.product },
                       { "version", state.version },
                       { "file", state.file },
                       { "received", (double) state.received },
                       { "total", (double) state.total },
                       { "fraction", fractionOf (state) },
                       { "attempt", state.attempt },
                       { "message", state.message },
                       { "error", state.error },
                       { "delivered", state.delivered },
                       { "exitCode", state.exitCode } });
}

juce::var Answers::catalogRefresh (const dock::ReleaseIndex::Result& result)
{
    // The result's offline flag reaches the page under the name "fromCache".
    return objectOf ({ { "ok", result.ok }, { "fromCache", result.offline }, { "message", result.message } });
}

juce::var Answers::uninstallPlan (const std::optional<dock::Uninstall::Plan>& plan)
{
    // With no plan, the answer holds only count 0 and none of the other members.
    if (! plan)
        return objectOf ({ { "count", 0 } });

    // count adds user and system copies, and needsPassword is true whenever any system copy is
    // planned. For example, 2 user copies and 1 system copy give count 3, needsPassword true, and
    // paths listing the two user paths first.
    return objectOf ({ { "count", static_cast<int> (plan->userCopies.size() + plan->systemCopies.size()) },
                       { "needsPassword", ! plan->systemCopies.empty() },
                       { "paths", pathList (plan->userCopies, plan->systemCopies) },
                       { "skipped", textList (plan->skipped) } });
}

juce::var Answers::uninstallResult (const dock::Uninstall::Result& result)
{
    return objectOf ({ { "ok", result.ok },
                       { "cancelled", result.cancelled },
                       { "removed", result.removed },
                       { "message", result.message },
                       { "failed", textList (result.failed) } });
}

juce::var Answers::uiSettings()
{
    // Constant values, independent of any service or stored setting.
    return objectOf ({ { "uiScale", 1.0 }, { "contrast", "high" }, { "theme", "white" } });
}

juce::var Answers::errorResult (const juce::String& message)
{
    return objectOf ({ { "ok", false }, { "error", message } });
}

juce::var Answers::plainSuccess()
{
    return objectOf ({ { "ok", true } });
}

juce::var Answers::startedResult (const juce::String& version)
{
    return objectOf ({ { "ok", true }, { "version", version } });
}
