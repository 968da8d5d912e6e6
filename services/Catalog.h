// The catalogue as the system keeps it: records for the catalogue document and the release
// indexes, the two readers that fill them from document text, and the lookups over them.
#pragma once

#include "services/JuceCore.h"
#include "services/Notices.h"

#include <vector>

namespace dock
{
/** One downloadable file of a release. */
struct Artifact
{
    juce::String kind;     // "installer" when the document leaves it out
    juce::String platform;
    juce::String filename;
    juce::String url;      // never empty in a parsed release
    juce::String sha256;   // hexadecimal digest, may be empty
    juce::int64 size = 0;  // bytes, 0 when not given
    juce::String minOs;
};

/** One release of a product, from its release index. */
struct Release
{
    juce::String version; // never empty in a parsed release
    juce::String channel; // "stable" when the document leaves it out
    juce::String released;
    juce::String buildRef;
    bool yanked = false;  // withdrawn: never offered
    juce::StringArray changelog;
    std::vector<Artifact> artifacts;
};

/** One product of the catalogue. */
struct CatalogProduct
{
    juce::String id; // never empty in a parsed catalogue
    juce::String name;
    juce::String tagline;
    juce::String mascot;       // address of the mascot image (SVG)
    juce::String mascotModule; // address of the mascot script module
    juce::String mascotMotion;
    juce::String landingUrl;
    juce::String shopUrl;
    juce::String latestStable;
    juce::String latestBeta;
    std::vector<Release> releases; // from the product's release index, never from the catalogue
};

/** The manager's own update as the catalogue offers it; all empty and size 0 when none is offered. */
struct AppUpdateInfo
{
    juce::String version;
    juce::String minSupported; // lowest manager version the catalogue still supports
    juce::String released;
    juce::String filename;
    juce::String url;
    juce::String sha256;
    juce::int64 size = 0;
    juce::StringArray changelog;
};

/** The catalogue as last fetched or loaded from the cache file. */
struct CatalogSnapshot
{
    std::vector<CatalogProduct> products; // document order
    std::vector<Notice> notices;
    AppUpdateInfo manager;
    juce::String fetchedAt; // ISO 8601 time of the fetch; empty until one is known
};

/** Reads a catalogue document into the snapshot's products, update offer and notices (fetchedAt
    is left alone). Answers false, leaving the snapshot untouched, when the text is not a JSON
    object, has no "products" array, or no entry of it has a non-empty id. */
bool parseCatalog (const juce::String& text, CatalogSnapshot& out);

/** Appends the releases of a release-index document to the product's releases. A document that
    cannot be read adds nothing. */
void parseReleaseIndex (const juce::String& text, CatalogProduct& product);

/** The text of each element of an array value, in order; empty for anything but an array. */
juce::StringArray toStringArray (const juce::var& value);

/** The first release that is not withdrawn and whose channel is exactly this one, or null. */
const Release* findRelease (const CatalogProduct& product, const juce::String& channel);

/** The first "stable" release, else the first "beta" one (neither withdrawn), else null. */
const Release* pickRelease (const CatalogProduct& product);

/** The first product whose id is exactly this one, or null. */
const CatalogProduct* findCatalogProduct (const std::vector<CatalogProduct>& products, const juce::String& id);

/** Whether an artifact is a Windows installer (kind "installer", platform "windows", exactly). */
bool isWindowsInstaller (const Artifact& artifact);

/** The release's first Windows installer artifact, or null. */
const Artifact* findArtifact (const Release& release);
} // namespace dock
