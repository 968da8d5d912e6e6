/*
 * Saves the last catalogue received as one JSON object holding its fetch time and the parsed
 * catalogue, and reads that object back into a snapshot. The write replaces the whole file. The
 * read goes back through parseCatalog, so a cached catalogue passes the same checks as a fetched
 * one.
 */
#include "services/RegistryCache.h"

#include "platform/SmallFile.h"
#include "services/FileReplace.h"
#include "services/JsonDocument.h"
#include "services/TextFromBytes.h"

namespace dock
{
juce::var registryCacheDocument (const juce::String& fetchedAt, const juce::String& catalogText)
{
    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("fetchedAt", fetchedAt);
    // The catalogue is stored parsed rather than as a string, so the file stays one JSON document;
    // readRegistryCache turns it back into text with jsonText before parseCatalog sees it.
    root->setProperty ("catalog", parseJsonDocument (catalogText));
    return juce::var (root.release());
}

bool writeRegistryCache (const juce::File& file, const juce::String& fetchedAt, const juce::String& catalogText)
{
    const auto text = jsonFileText (registryCacheDocument (fetchedAt, catalogText));
    // The limit is measured on the final laid-out text, not on catalogText, so a catalogue whose
    // body fits can still be refused here.
    if (text.getNumBytesAsUTF8() > (size_t) maxRegistryCacheBytes)
        return false;

    // The parent folder is created first so that the first write into a fresh data folder can
    // succeed.
    if (file.getFullPathName().isEmpty() || file.getParentDirectory().createDirectory().failed())
        return false;
    return replaceFileWithText (file, text);
}

bool readRegistryCache (const juce::File& file, CatalogSnapshot& snapshot)
{
    // Checked before anything is read: no cache the client writes is larger.
    const auto bytes = platform::readSmallFile (file.getFullPathName().toStdString(), (size_t) maxRegistryCacheBytes);
    if (! bytes)
        return false;

    const auto root = parseJsonDocument (textFromData (bytes->data(), bytes->size()));
    if (! root.isObject())
        return false;

    // Parsing into a local snapshot means a failed parse leaves the caller's snapshot untouched.
    CatalogSnapshot fresh;
    if (! parseCatalog (jsonText (root.getProperty ("catalog", {}), false), fresh))
        return false;

    // A missing "fetchedAt" gives an empty text rather than a failure.
    fresh.fetchedAt = root.getProperty ("fetchedAt", {}).toString();
    snapshot = std::move (fresh);
    return true;
}
} // namespace dock
