// The catalogue cache file: no larger than the client ever writes, or it is no cache at all.
#include "services/RegistryCache.h"
#include "services/JsonDocument.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

using testenv::TempFolder;

namespace
{
const juce::String cacheText ("{\"fetchedAt\": \"2026-09-21T16:54:04.000+02:00\", \"catalog\": {\"products\": [{\"id\": \"zirplon\"}]}}");

/** A valid cache document padded with blanks (which JSON allows) to exactly this many bytes. */
juce::String cacheOfSize (int bytes)
{
    return cacheText + juce::String::repeatedString (" ", bytes - (int) cacheText.getNumBytesAsUTF8());
}

/** A compact catalogue of about this many bytes, shaped as the host's are: many products with
    their usual members, a manager entry and notices. */
juce::String realisticCatalogue (int bytes)
{
    juce::MemoryOutputStream text;
    text << "{\"products\":[";
    for (int i = 0; (int) text.getDataSize() < bytes - 1000; ++i)
        text << (i > 0 ? "," : "") << "{\"id\":\"p" << i << "\",\"name\":\"Product " << i
             << "\",\"tagline\":\"A plug-in\",\"mascot\":\"https://cdn.example/m/" << i << ".svg\",\"latestStable\":\"1.2."
             << i << "\",\"size\":1,\"tags\":[\"a\",\"b\"]}";
    text << "],\"manager\":{\"version\":\"1.0.1\",\"changelog\":[\"x\"]},"
            "\"notices\":[{\"id\":\"n\",\"image\":\"https://cdn.example/n.svg\"}]}";
    return text.toString();
}
} // namespace

TEST (RegistryCache, ACacheLargerThanTheClientWritesIsNoCache)
{
    TempFolder temp;
    const auto file = temp / "registry-cache.json";

    ASSERT_TRUE (file.replaceWithText (cacheOfSize (dock::maxRegistryCacheBytes)));
    dock::CatalogSnapshot cached;
    ASSERT_TRUE (dock::readRegistryCache (file, cached));
    EXPECT_EQ (cached.products.at (0).id, "zirplon");

    ASSERT_TRUE (file.replaceWithText (cacheOfSize (dock::maxRegistryCacheBytes + 1)));
    dock::CatalogSnapshot refused;
    refused.fetchedAt = "kept";
    EXPECT_FALSE (dock::readRegistryCache (file, refused));
    EXPECT_TRUE (refused.products.empty());
    EXPECT_EQ (refused.fetchedAt, "kept");
}

TEST (RegistryCache, OnlyPlainFilesWithACatalogueAreRead)
{
    TempFolder temp;
    dock::CatalogSnapshot cached;
    EXPECT_FALSE (dock::readRegistryCache (temp / "missing.json", cached));
    EXPECT_FALSE (dock::readRegistryCache (temp.folder, cached));
    for (const auto* text : { "", "\xef\xbb\xbf", "{}", "[]", "{\"catalog\": {\"products\": []}}", "{\"catalog\": " })
    {
        const auto file = temp / "registry-cache.json";
        ASSERT_TRUE (file.replaceWithData (text, strlen (text)));
        EXPECT_FALSE (dock::readRegistryCache (file, cached)) << text;
    }
    EXPECT_TRUE (cached.products.empty());
}

TEST (RegistryCache, TheClientWritesARealCatalogueOfTheLargestBodyAndNothingLarger)
{
    TempFolder temp;
    const auto file = temp / "registry-cache.json";

    // The largest body a catalogue request reads, in its compact form: its cache fits well.
    const auto largest = realisticCatalogue (dock::requests::documentMaxBytes);
    ASSERT_LE ((int) largest.getNumBytesAsUTF8(), dock::requests::documentMaxBytes);
    ASSERT_TRUE (dock::writeRegistryCache (file, "2026-09-21T16:54:04.000+02:00", largest));
    EXPECT_LE (file.getSize(), (juce::int64) dock::maxRegistryCacheBytes / 4);
    dock::CatalogSnapshot cached;
    ASSERT_TRUE (dock::readRegistryCache (file, cached));
    EXPECT_EQ (cached.fetchedAt, "2026-09-21T16:54:04.000+02:00");
    EXPECT_GT (cached.products.size(), 1000u);

    // A body nested far deeper than a catalogue ever is would grow beyond the limit in the file's
    // layout: it is not cached, and the cache there stays whole.
    const auto before = file.loadFileAsString();
    const auto deep = "{\"products\": [{\"id\": \"a\"}], \"padding\": " + juce::String::repeatedString ("[", 60)
                      + juce::String::repeatedString ("1,", 40000) + "1" + juce::String::repeatedString ("]", 60) + "}";
    ASSERT_LE ((int) deep.getNumBytesAsUTF8(), dock::requests::documentMaxBytes);
    ASSERT_TRUE (dock::parseJsonDocument (deep).isObject());
    EXPECT_FALSE (dock::writeRegistryCache (file, "2026-09-22T00:00:00.000Z", deep));
    EXPECT_EQ (file.loadFileAsString(), before);
}

TEST (RegistryCache, TheFileKeepsTheProgramsLayout)
{
    TempFolder temp;
    const auto file = temp / "registry-cache.json";
    ASSERT_TRUE (dock::writeRegistryCache (file, "2026-09-21T16:54:04.000+02:00", "{\"products\":[{\"id\":\"zirplon\",\"extra\":true}]}"));
    EXPECT_EQ (file.loadFileAsString(),
               "{\r\n  \"fetchedAt\": \"2026-09-21T16:54:04.000+02:00\",\r\n  \"catalog\": {\r\n    \"products\": [\r\n"
               "      {\r\n        \"id\": \"zirplon\",\r\n        \"extra\": true\r\n      }\r\n    ]\r\n  }\r\n}");
}
