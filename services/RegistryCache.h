// The catalogue cache file "registry-cache.json": the last catalogue received, with its fetch time,
// written by the refresh and read at start and whenever a refresh falls back on it.
#pragma once

#include "services/Catalog.h"
#include "services/DownloadHost.h"
#include "services/JuceCore.h"

namespace dock
{
/** The largest cache file the client writes, and so the largest it reads. A catalogue body is at
    most requests::documentMaxBytes; the multi-line layout of a real one is about twice that, so
    only a document nested far deeper than any real catalogue would need more, and it is not
    cached. */
constexpr int maxRegistryCacheBytes = 16 * requests::documentMaxBytes;

/** The cache document for a catalogue: {"fetchedAt": fetchedAt, "catalog": the catalogue text
    parsed, every member kept}. */
juce::var registryCacheDocument (const juce::String& fetchedAt, const juce::String& catalogText);

/** Replaces the file with the cache document in the program's JSON layout (writeJsonFile). False,
    leaving the old file whole, when its text would be larger than maxRegistryCacheBytes or the
    write fails. */
bool writeRegistryCache (const juce::File& file, const juce::String& fetchedAt, const juce::String& catalogText);

/** Reads the cache file into the snapshot: its catalogue (products without releases, since release
    indexes are not cached) and its "fetchedAt". False, leaving the snapshot as it was, when the file
    is missing or no plain file, larger than maxRegistryCacheBytes (then it is not read at all),
    unreadable, or holds no catalogue that parseCatalog accepts. */
bool readRegistryCache (const juce::File& file, CatalogSnapshot& snapshot);
} // namespace dock
