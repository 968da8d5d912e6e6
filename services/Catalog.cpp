/*
 * Turns catalog and release-index JSON into CatalogProduct, Release and Artifact values, and picks
 * releases and installers from them. parseCatalog reads the product list, the manager's Windows
 * update offer and the notices. parseReleaseIndex appends one product's releases. Every member is
 * read through the json helpers, so members of the wrong type read as empty or default values.
 * Entries without an id, version or url are dropped. The find functions return pointers into the
 * containers passed in.
 */
#include "services/Catalog.h"

#include "services/JsonDocument.h"

namespace dock
{
namespace
{
    namespace keys
    {
        // Member names of the catalog, release-index and artifact objects, each built once as an
        // identifier.
        const juce::Identifier products ("products");
        const juce::Identifier manager ("manager");
        const juce::Identifier windows ("windows");
        const juce::Identifier releases ("releases");
        const juce::Identifier artifacts ("artifacts");

        const juce::Identifier id ("id");
        const juce::Identifier name ("name");
        const juce::Identifier tagline ("tagline");
        const juce::Identifier mascot ("mascot");
        const juce::Identifier mascotModule ("mascotModule");
        const juce::Identifier mascotMotion ("mascotMotion");
        const juce::Identifier landingUrl ("landingUrl");
        const juce::Identifier shopUrl ("shopUrl");
        const juce::Identifier latest ("latest");
        const juce::Identifier stable ("stable");
        const juce::Identifier beta ("beta");
        const juce::Identifier de ("de");
        const juce::Identifier en ("en");

        const juce::Identifier version ("version");
        const juce::Identifier minSupported ("minSupported");
        const juce::Identifier channel ("channel");
        const juce::Identifier released ("released");
        const juce::Identifier buildRef ("buildRef");
        const juce::Identifier yanked ("yanked");
        const juce::Identifier changelog ("changelog");

        const juce::Identifier kind ("kind");
        const juce::Identifier platform ("platform");
        const juce::Identifier filename ("filename");
        const juce::Identifier url ("url");
        const juce::Identifier sha256 ("sha256");
        const juce::Identifier size ("size");
        const juce::Identifier minOs ("minOs");
    } // namespace keys

    namespace defaults
    {
        // These are the fallbacks passed to json::text by readProduct, readRelease and
        // readArtifact.
        const char* const mascotMotion = "walk";
        const char* const channel = "stable";
        const char* const artifactKind = "installer";
    } // namespace defaults

    // These are compared with the parsed channel, kind and platform texts; juce::String equality
    // is case-sensitive, so "Stable" does not match.
    const char* const stableChannel = "stable";
    const char* const betaChannel = "beta";
    const char* const installerKind = "installer";
    const char* const windowsPlatform = "windows";

    // The German link is preferred, and the English one is used only when the German one is empty,
    // so {"de": "", "en": "x"} gives "x".
    juce::String readShopUrl (const juce::var& entry)
    {
        const auto shop = json::member (entry, keys::shopUrl);
        if (! shop.isObject())
            return {};
        const auto german = json::text (shop, keys::de);
        return german.isNotEmpty() ? german : json::text (shop, keys::en);
    }

    CatalogProduct readProduct (const juce::var& entry)
    {
        CatalogProduct product;
        product.id = json::text (entry, keys::id);
        // A product without a name takes its id as its name.
        product.name = json::text (entry, keys::name, product.id);
        product.tagline = json::text (entry, keys::tagline);
        product.mascot = json::text (entry, keys::mascot);
        product.mascotModule = json::text (entry, keys::mascotModule);
        product.mascotMotion = json::text (entry, keys::mascotMotion, defaults::mascotMotion);
        product.landingUrl = json::text (entry, keys::landingUrl);
        product.shopUrl = readShopUrl (entry);

        // A "latest" that is not an object has no members, so both stay empty.
        const auto latest = json::member (entry, keys::latest);
        product.latestStable = json::text (latest, keys::stable);
        product.latestBeta = json::text (latest, keys::beta);
        return product;
    }

    AppUpdateInfo readUpdateOffer (const juce::var& root)
    {
        // Members of anything but an object read as absent, so a malformed "manager" or
        // "windows" gives the empty offer.
        const auto offer = json::member (json::member (root, keys::manager), keys::windows);

        AppUpdateInfo info;
        info.version = json::text (offer, keys::version);
        info.minSupported = json::text (offer, keys::minSupported);
        info.released = json::text (offer, keys::released);
        info.filename = json::text (offer, keys::filename);
        info.url = json::text (offer, keys::url);
        info.sha256 = json::text (offer, keys::sha256);
        info.size = json::number (offer, keys::size);
        // Unlike a release's changelog, the offer's changelog is a plain array of texts.
        info.changelog = toStringArray (json::member (offer, keys::changelog));
        return info;
    }

    Artifact readArtifact (const juce::var& entry)
    {
        Artifact artifact;
        // An artifact without a kind counts as an installer, so it still matches
        // isWindowsInstaller when its platform is windows.
        artifact.kind = json::text (entry, keys::kind, defaults::artifactKind);
        artifact.platform = json::text (entry, keys::platform);
        artifact.filename = json::text (entry, keys::filename);
        artifact.url = json::text (entry, keys::url);
        artifact.sha256 = json::text (entry, keys::sha256);
        artifact.size = json::number (entry, keys::size);
        artifact.minOs = json::text (entry, keys::minOs);
        return artifact;
    }

    Release readRelease (const juce::var& entry)
    {
        Release release;
        release.version = json::text (entry, keys::version);
        // A release without a channel counts as stable, so pickRelease can choose it first.
        release.channel = json::text (entry, keys::channel, defaults::channel);
        release.released = json::text (entry, keys::released);
        release.buildRef = json::text (entry, keys::buildRef);
        release.yanked = json::flag (entry, keys::yanked);

        // Only an object's "en" list counts; a bare array (its elements are not objects) gives
        // nothing.
        release.changelog = toStringArray (json::member (json::member (entry, keys::changelog), keys::en));

        // A missing or non-array artifacts member leaves the release with no artifacts.
        if (auto* artifacts = json::member (entry, keys::artifacts).getArray())
        {
            for (const auto& artifactEntry : *artifacts)
            {
                auto artifact = readArtifact (artifactEntry);
                // Artifacts without a download url are dropped.
                if (artifact.url.isNotEmpty())
                    release.artifacts.push_back (std::move (artifact));
            }
        }
        return release;
    }
} // namespace

// out is written only on success. When the document is not an object, has no products array, or no
// product has an id, false is returned and out keeps its earlier contents.
bool parseCatalog (const juce::String& text, CatalogSnapshot& out)
{
    const auto root = parseJsonDocument (text);
    // A top-level array or scalar is refused.
    if (! root.isObject())
        return false;

    const auto entries = json::member (root, keys::products);
    auto* productArray = entries.getArray();
    if (productArray == nullptr)
        return false;

    std::vector<CatalogProduct> products;
    for (const auto& entry : *productArray)
    {
        auto product = readProduct (entry);
        if (product.id.isNotEmpty())
            products.push_back (std::move (product));
    }

    // A list in which every entry lacks an id counts as a failed parse.
    if (products.empty())
        return false;

    // All three parts are replaced together, so the products, the manager offer and the notices
    // come from the same document.
    out.products = std::move (products);
    out.manager = readUpdateOffer (root);
    out.notices = parseNotices (root);
    return true;
}

// Releases are appended without clearing product.releases, so parsing the same text twice lists
// each release twice. A document with no releases array leaves the product unchanged.
void parseReleaseIndex (const juce::String& text, CatalogProduct& product)
{
    const auto root = parseJsonDocument (text);
    auto* entries = json::member (root, keys::releases).getArray();
    if (entries == nullptr)
        return;

    for (const auto& entry : *entries)
    {
        auto release = readRelease (entry);
        if (release.version.isNotEmpty())
            product.releases.push_back (std::move (release));
    }
}

// Each element becomes text through json::asText, and a value that is not an array gives an empty
// list.
juce::StringArray toStringArray (const juce::var& value)
{
    juce::StringArray texts;
    if (auto* array = value.getArray())
        for (const auto& element : *array)
            texts.add (json::asText (element));
    return texts;
}

// Returns the first non-yanked release of the channel in index order, so the index's order decides
// which release wins when several share a channel.
const Release* findRelease (const CatalogProduct& product, const juce::String& channel)
{
    for (const auto& release : product.releases)
        if (! release.yanked && release.channel == channel)
            return &release;
    return nullptr;
}

// Stable comes before beta: with stable 1.2 yanked and beta 1.3 present, beta 1.3 is returned.
// Releases of other channels are never picked, and the result is null when neither channel has a
// release that is not yanked.
const Release* pickRelease (const CatalogProduct& product)
{
    if (auto* stable = findRelease (product, stableChannel))
        return stable;
    return findRelease (product, betaChannel);
}

// Returns the first product whose id matches exactly, or null when none does.
const CatalogProduct* findCatalogProduct (const std::vector<CatalogProduct>& products, const juce::String& id)
{
    for (const auto& product : products)
        if (product.id == id)
            return &product;
    return nullptr;
}

bool isWindowsInstaller (const Artifact& artifact)
{
    return artifact.kind == installerKind && artifact.platform == windowsPlatform;
}

// Returns the first artifact that is a Windows installer, skipping other kinds and platforms, or
// null when there is none.
const Artifact* findArtifact (const Release& release)
{
    for (const auto& artifact : release.artifacts)
        if (isWindowsInstaller (artifact))
            return &artifact;
    return nullptr;
}
} // namespace dock
