/*
 * Tests for the catalogue and release-index parsers and the lookups in services/Catalog. Helpers
 * wrap one JSON entry in a minimal document and return the first parsed product, release or
 * artifact, or a default record when nothing was kept, so each case table checks how one member
 * converts: text, booleans, sizes and string lists. parseCatalog either replaces the products,
 * manager offer and notices together or rejects the whole document and leaves the snapshot as it
 * was. parseReleaseIndex appends releases to a product. Lookups match exactly and
 * case-sensitively, and skip yanked releases. Hostile-text tests feed in cut, mutated and deeply
 * nested input.
 */
#include "services/Catalog.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The first product of a catalogue holding this one entry (an empty record when it is not kept).
dock::CatalogProduct productFrom (const juce::String& entry)
{
    dock::CatalogSnapshot snapshot;
    // A document that keeps no product is rejected, so calling front() after a successful parse
    // always finds a product.
    if (! dock::parseCatalog ("{\"products\": [" + entry + "]}", snapshot))
        return {};
    return snapshot.products.front();
}

// The first release of an index holding this one entry (an empty record when it is not kept).
dock::Release releaseFrom (const juce::String& entry)
{
    dock::CatalogProduct product;
    // The return value is not used; the product starts with no releases, so an empty list means
    // the entry was dropped.
    dock::parseReleaseIndex ("{\"releases\": [" + entry + "]}", product);
    return product.releases.empty() ? dock::Release() : product.releases.front();
}

// A release holding one artifact with "url" and the given extra members.
dock::Artifact artifactWith (const juce::String& members)
{
    // The url is always present because artifacts without a usable url are dropped; a case that
    // loses the artifact then shows as an empty url. The comma is added only with members, so the
    // JSON stays valid.
    auto release = releaseFrom (R"({"version": "1.0", "artifacts": [{"url": "https://h/x.exe")"
                                + (members.isEmpty() ? juce::String() : ", " + members) + "}]}");
    return release.artifacts.empty() ? dock::Artifact() : release.artifacts.front();
}

// ---------------------------------------------------------------------------------------------
// Conversions

struct TextCase
{
    const char* json;   // the member's value as written in the document; nullptr: member absent
    const char* tagline;
};

TEST (CatalogConversions, TextAsJuceVarGivesIt)
{
    // Numbers become their decimal text, with 5000000000 kept past 32 bits; booleans become "1"
    // and "0"; null, lists, objects and an absent member give empty text.
    const TextCase cases[] = {
        { R"("Drums")", "Drums" },
        { R"("")", "" },
        { "12", "12" },
        { "-3", "-3" },
        { "5000000000", "5000000000" },
        { "1.5", "1.5" },
        { "true", "1" },
        { "false", "0" },
        { "null", "" },
        { R"(["a"])", "" },   // a list where text belongs reads as the default
        { R"({"a": 1})", "" },
        { nullptr, "" },
    };

    for (const auto& c : cases)
    {
        const juce::String member = c.json != nullptr ? juce::String (", \"tagline\": ") + c.json : juce::String();
        EXPECT_EQ (productFrom (R"({"id": "p")" + member + "}").tagline, c.tagline) << (c.json ? c.json : "(absent)");
    }
}

// When name or mascotMotion is absent, or holds a list or object, name falls back to the id and
// motion to "walk". An explicit null or "" gives empty text instead of the default, and a numeric
// id 42 is read as "42", which the name then takes.
TEST (CatalogConversions, DefaultsApplyOnlyToAbsentMembers)
{
    struct Case
    {
        const char* entry;
        const char* name;
        const char* motion;
    };
    const Case cases[] = {
        { R"({"id": "p"})", "p", "walk" },
        { R"({"id": "p", "name": null, "mascotMotion": null})", "", "" },
        { R"({"id": "p", "name": "", "mascotMotion": ""})", "", "" },
        { R"({"id": "p", "name": "Prod", "mascotMotion": "hop"})", "Prod", "hop" },
        { R"({"id": "p", "name": 7, "mascotMotion": false})", "7", "0" },
        { R"({"id": "p", "name": [], "mascotMotion": {}})", "p", "walk" },
        { R"({"id": 42})", "42", "walk" },
    };

    for (const auto& c : cases)
    {
        const auto product = productFrom (c.entry);
        EXPECT_EQ (product.name, c.name) << c.entry;
        EXPECT_EQ (product.mascotMotion, c.motion) << c.entry;
    }
}

TEST (CatalogConversions, YankedAsBoolean)
{
    struct Case
    {
        const char* json;
        bool yanked;
    };
    // The cases show that strings are read in any case with outer spaces ignored, as yes or true,
    // or by a leading number that must be nonzero: "7 dwarfs" is 7, "0x1" reads as zero, and
    // "yesterday" is not "yes". Numbers count when nonzero, even when fractional or negative.
    const Case cases[] = {
        { R"("yes")", true }, { R"("TRUE")", true }, { R"(" true ")", true }, { R"("1")", true },
        { "2", true }, { "true", true }, { "-1", true }, { "0.5", true }, { R"("Yes")", true },
        { R"("7 dwarfs")", true }, { R"(" yes ")", true },
        { R"("no")", false }, { R"("0")", false }, { "false", false }, { "0", false }, { "null", false },
        { R"("")", false }, { R"("false")", false }, { R"("yesterday")", false }, { R"("0x1")", false },
        { "[]", false }, { "{}", false }, { nullptr, false },
    };

    for (const auto& c : cases)
    {
        const juce::String member = c.json != nullptr ? juce::String (", \"yanked\": ") + c.json : juce::String();
        const auto release = releaseFrom (R"({"version": "1.0")" + member + "}");
        // Guards that the yanked value never makes the parser drop the release.
        ASSERT_EQ (release.version, "1.0");
        EXPECT_EQ (release.yanked, c.yanked) << (c.json ? c.json : "(absent)");
    }
}

TEST (CatalogConversions, SizeAsNumber)
{
    struct Case
    {
        const char* json;
        juce::int64 size;
    };
    // Fractions are cut toward zero (1.9 gives 1, -1.9 gives -1). Strings are read by a leading
    // integer after spaces ("12MB" gives 12). Values out of range clamp to the int64 limits, even
    // inside a string. Lists, objects, null and an absent member give 0.
    const Case cases[] = {
        { R"("1048576")", 1048576 },
        { "1.9", 1 },
        { "-1.9", -1 },
        { "-5", -5 },
        { nullptr, 0 },
        { "null", 0 },
        { "true", 1 },
        { "false", 0 },
        { R"("12MB")", 12 },
        { R"("abc")", 0 },
        { R"(" 42 ")", 42 },
        { "5000000000", 5000000000 },
        { "1e300", std::numeric_limits<juce::int64>::max() },
        { "-1e300", std::numeric_limits<juce::int64>::min() },
        { R"("1e999")", std::numeric_limits<juce::int64>::max() },
        { "[5]", 0 },
        { R"({"n": 5})", 0 },
    };

    for (const auto& c : cases)
    {
        // No leading comma here, because artifactWith adds it before non-empty members.
        const juce::String member = c.json != nullptr ? juce::String ("\"size\": ") + c.json : juce::String();
        const auto artifact = artifactWith (member);
        ASSERT_EQ (artifact.url, "https://h/x.exe");
        EXPECT_EQ (artifact.size, c.size) << (c.json ? c.json : "(absent)");
    }
}

TEST (CatalogConversions, ToStringArrayConvertsEachElement)
{
    // Each case is wrapped in a list and element 0 taken, so the tested value can be a bare string
    // or number. Each element converts like text, and nested objects and lists give empty strings.
    const auto list = juce::JSON::parse (R"([["a", 1, 2.5, true, null, "", {"x": 1}, [1]]])")[0];
    EXPECT_EQ (dock::toStringArray (list), juce::StringArray ({ "a", "1", "2.5", "1", "", "", "", "" }));

    for (const auto* notAList : { R"(["text"])", R"([5])", R"([{"a": ["b"]}])", R"([null])" })
        EXPECT_TRUE (dock::toStringArray (juce::JSON::parse (notAList)[0]).isEmpty()) << notAList;
}

// ---------------------------------------------------------------------------------------------
// The catalogue document

const char* const fullCatalog = R"({
  "products": [
    {"id": "bromvex-2", "name": "Bromvex 2", "tagline": "Drums", "mascot": "https://a/m.svg",
     "mascotModule": "https://a/m.mjs", "mascotMotion": "hop", "landingUrl": "https://a/l",
     "shopUrl": {"de": "https://a/de", "en": "https://a/en"},
     "latest": {"stable": "2.1.0", "beta": "2.2.0-beta"}, "releases": [{"version": "9"}]},
    {"id": "zirplon"},
    {"name": "no id"},
    {"id": ""},
    {"id": null},
    "zirplon",
    7,
    ["id"],
    {"id": "zirplon", "name": "Second"}
  ],
  "manager": {
    "windows": {"version": "1.2.0", "minSupported": "1.0.0", "released": "2026-09-01",
                "filename": "PlugDock-1.2.0.exe", "url": "https://h/pd.exe", "sha256": "AB12",
                "size": "2048", "changelog": ["Faster", "Fixes"]},
    "mac": {"version": "7.0"}
  },
  "notices": [
    {"id": "spring", "image": "https://h/b.svg", "url": "https://h/sale", "priority": 3}
  ],
  "extra": true
})";

TEST (CatalogDocument, ReadsProductsOfferAndNotices)
{
    dock::CatalogSnapshot snapshot;
    snapshot.fetchedAt = "2026-01-01T00:00:00.000+01:00";

    ASSERT_TRUE (dock::parseCatalog (fullCatalog, snapshot));

    // Of the eleven entries only three are objects with non-empty text ids: bromvex-2 and the two
    // zirplon. Entries with no id, an empty or null id, or that are not objects are dropped.
    ASSERT_EQ (snapshot.products.size(), 3u);
    const auto& first = snapshot.products[0];
    EXPECT_EQ (first.id, "bromvex-2");
    EXPECT_EQ (first.name, "Bromvex 2");
    EXPECT_EQ (first.tagline, "Drums");
    EXPECT_EQ (first.mascot, "https://a/m.svg");
    EXPECT_EQ (first.mascotModule, "https://a/m.mjs");
    EXPECT_EQ (first.mascotMotion, "hop");
    EXPECT_EQ (first.landingUrl, "https://a/l");
    EXPECT_EQ (first.shopUrl, "https://a/de");
    EXPECT_EQ (first.latestStable, "2.1.0");
    EXPECT_EQ (first.latestBeta, "2.2.0-beta");
    EXPECT_TRUE (first.releases.empty()) << "releases never come from the catalogue";

    EXPECT_EQ (snapshot.products[1].id, "zirplon");
    // The name falls back to the id when it is absent.
    EXPECT_EQ (snapshot.products[1].name, "zirplon");
    EXPECT_EQ (snapshot.products[2].id, "zirplon") << "duplicates are kept";
    EXPECT_EQ (snapshot.products[2].name, "Second");

    const auto& offer = snapshot.manager;
    EXPECT_EQ (offer.version, "1.2.0");
    EXPECT_EQ (offer.minSupported, "1.0.0");
    EXPECT_EQ (offer.released, "2026-09-01");
    EXPECT_EQ (offer.filename, "PlugDock-1.2.0.exe");
    EXPECT_EQ (offer.url, "https://h/pd.exe");
    EXPECT_EQ (offer.sha256, "AB12");
    // The size arrives as the string "2048" and is read as a number; the mac entry is ignored.
    EXPECT_EQ (offer.size, 2048);
    EXPECT_EQ (offer.changelog, juce::StringArray ({ "Faster", "Fixes" }));

    ASSERT_EQ (snapshot.notices.size(), 1u);
    EXPECT_EQ (snapshot.notices[0].id, "spring");
    EXPECT_EQ (snapshot.notices[0].priority, 3);

    EXPECT_EQ (snapshot.fetchedAt, "2026-01-01T00:00:00.000+01:00") << "left alone";
}

TEST (CatalogDocument, ShopUrlPrefersGermanThenEnglish)
{
    struct Case
    {
        const char* json;
        const char* shopUrl;
    };
    // An object's "de" entry is taken when it is non-empty text, else "en"; a plain string, list
    // or null gives no shop URL.
    const Case cases[] = {
        { R"({"de": "D", "en": "E"})", "D" },
        { R"({"de": "", "en": "E"})", "E" },
        { R"({"en": "E"})", "E" },
        { R"({"de": null, "en": "E"})", "E" },
        { R"({"de": "D"})", "D" },
        { R"({"fr": "F"})", "" },
        { R"({})", "" },
        { R"("https://plain")", "" },
        { R"(["D"])", "" },
        { "null", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (productFrom (juce::String (R"({"id": "p", "shopUrl": )") + c.json + "}").shopUrl, c.shopUrl) << c.json;
    EXPECT_EQ (productFrom (R"({"id": "p"})").shopUrl, "");
}

TEST (CatalogDocument, LatestVersionsNeverFallBackOnEachOther)
{
    struct Case
    {
        const char* json;
        const char* stable;
        const char* beta;
    };
    // Only an object counts, and stable and beta are each read on their own; a number converts to
    // text ("2").
    const Case cases[] = {
        { R"({"beta": "2.0-b"})", "", "2.0-b" },
        { R"({"stable": "1.0"})", "1.0", "" },
        { R"({"stable": null, "beta": 2})", "", "2" },
        { R"("1.0")", "", "" },
        { R"(["1.0", "2.0"])", "", "" },
    };

    for (const auto& c : cases)
    {
        const auto product = productFrom (juce::String (R"({"id": "p", "latest": )") + c.json + "}");
        EXPECT_EQ (product.latestStable, c.stable) << c.json;
        EXPECT_EQ (product.latestBeta, c.beta) << c.json;
    }
}

TEST (CatalogDocument, MalformedOrMissingOfferIsEmptyAndReplacesAnEarlierOne)
{
    // Each of these parses, because the product is valid, yet clears the offer left by the earlier
    // parse: a missing, null, non-object or list manager, a windows member that is not an object,
    // or only a mac entry.
    const char* const managers[] = {
        "",
        R"(, "manager": null)",
        R"(, "manager": "1.2.0")",
        R"(, "manager": {"windows": "1.2.0"})",
        R"(, "manager": {"windows": [{"version": "1.2.0"}]})",
        R"(, "manager": {"mac": {"version": "1.2.0"}})",
        R"(, "manager": [{"windows": {"version": "1.2.0"}}])",
    };

    for (const auto* manager : managers)
    {
        dock::CatalogSnapshot snapshot;
        ASSERT_TRUE (dock::parseCatalog (fullCatalog, snapshot));
        ASSERT_EQ (snapshot.manager.version, "1.2.0");

        ASSERT_TRUE (dock::parseCatalog (juce::String (R"({"products": [{"id": "p"}])") + manager + "}", snapshot)) << manager;
        EXPECT_EQ (snapshot.manager.version, "") << manager;
        EXPECT_EQ (snapshot.manager.url, "") << manager;
        EXPECT_EQ (snapshot.manager.size, 0) << manager;
        EXPECT_TRUE (snapshot.manager.changelog.isEmpty()) << manager;
        EXPECT_TRUE (snapshot.notices.empty()) << "notices are replaced too";
    }
}

TEST (CatalogDocument, RejectedWholeLeavingTheSnapshotUntouched)
{
    // Covered here are blank text, a top level that is not an object, products that are not a list
    // or are spelled with another case, no product kept, cut-off JSON, a malformed value anywhere
    // in the document, an empty key, and numbers beyond double range.
    const char* const rejected[] = {
        "",
        "   ",
        "not json",
        "[]",
        R"([{"products": [{"id": "p"}]}])",
        R"({"products": {"id": "p"}})",
        R"({"products": "p"})",
        R"({"products": null})",
        R"({"Products": [{"id": "p"}]})",
        R"({"products": []})",
        R"({"products": [{"name": "x"}, {"id": ""}, {"id": null}, "p", 5, [{"id": "p"}], {"id": []}, {"id": {}}]})",
        R"({"products": [{"id": "p"}])",            // cut short
        R"({"products": [{"id": "p"}], "x": -})",   // a lone minus
        R"({"products": [{"id": "p"}], "x": [-)",
        R"({"products": [{"id": "p"}], "x": tru})",
        R"({"products": [{"id": "p"}], "": 1})",
        R"({"products": [{"id": 1e999}]})",          // no file could keep these numbers
        R"({"products": [{"id": "p"}], "manager": {"version": "2.0", "size": 1e400}})",
    };

    for (const auto* text : rejected)
    {
        dock::CatalogSnapshot snapshot;
        ASSERT_TRUE (dock::parseCatalog (fullCatalog, snapshot));
        snapshot.fetchedAt = "then";
        // A release added to the first product lets the test see that a rejected parse does not
        // even drop releases attached earlier.
        snapshot.products[0].releases.push_back ({ "1.0" });
        const auto before = snapshot;

        EXPECT_FALSE (dock::parseCatalog (text, snapshot)) << text;

        ASSERT_EQ (snapshot.products.size(), before.products.size()) << text;
        EXPECT_EQ (snapshot.products[0].id, before.products[0].id);
        EXPECT_EQ (snapshot.products[0].releases.size(), 1u);
        EXPECT_EQ (snapshot.manager.version, before.manager.version);
        EXPECT_EQ (snapshot.notices.size(), before.notices.size());
        EXPECT_EQ (snapshot.fetchedAt, "then");
    }
}

// ---------------------------------------------------------------------------------------------
// The release index

TEST (ReleaseIndexDocument, ReadsReleasesAndArtifactsInOrder)
{
    dock::CatalogProduct product;
    product.id = "zirplon";
    // The preloaded "0.9" release shows that parsing appends and does not replace.
    product.releases.push_back ({ "0.9" });

    dock::parseReleaseIndex (R"({"product": "zirplon", "releases": [
        {"version": "1.1", "channel": "beta", "released": "2026-05-01", "buildRef": "abc123",
         "changelog": {"en": ["New", "Fixed"], "de": ["Neu"]},
         "artifacts": [
            {"kind": "installer", "platform": "windows", "filename": "z.exe", "url": "https://h/z.exe",
             "sha256": "ff00", "size": 1048576, "minOs": "10"},
            {"platform": "mac", "url": "https://h/z.pkg"},
            {"platform": "windows", "url": ""},
            {"platform": "windows"},
            {"kind": null, "platform": "windows", "url": "https://h/n.exe"},
            "https://h/string.exe",
            ["https://h/list.exe"]
         ]},
        {"channel": "stable", "artifacts": []},
        {"version": ""},
        {"version": null},
        "1.0",
        {"version": "1.0"}
    ]})", product);

    // Only "1.1" and the final "1.0" are kept. The entry with a channel but no version is dropped,
    // as are those with an empty or null version and the plain string.
    ASSERT_EQ (product.releases.size(), 3u);
    EXPECT_EQ (product.releases[0].version, "0.9") << "earlier releases stay first";

    const auto& beta = product.releases[1];
    EXPECT_EQ (beta.version, "1.1");
    EXPECT_EQ (beta.channel, "beta");
    EXPECT_EQ (beta.released, "2026-05-01");
    EXPECT_EQ (beta.buildRef, "abc123");
    EXPECT_FALSE (beta.yanked);
    EXPECT_EQ (beta.changelog, juce::StringArray ({ "New", "Fixed" }));

    // Of seven artifacts, three objects with a non-empty url are kept, with the mac one among
    // them; platform is not filtered while parsing.
    ASSERT_EQ (beta.artifacts.size(), 3u);
    const auto& installer = beta.artifacts[0];
    EXPECT_EQ (installer.kind, "installer");
    EXPECT_EQ (installer.platform, "windows");
    EXPECT_EQ (installer.filename, "z.exe");
    EXPECT_EQ (installer.url, "https://h/z.exe");
    EXPECT_EQ (installer.sha256, "ff00");
    EXPECT_EQ (installer.size, 1048576);
    EXPECT_EQ (installer.minOs, "10");
    EXPECT_EQ (beta.artifacts[1].kind, "installer") << "a missing kind means an installer";
    EXPECT_EQ (beta.artifacts[1].platform, "mac");
    EXPECT_EQ (beta.artifacts[2].kind, "") << "a null kind is no installer";

    const auto& stable = product.releases[2];
    EXPECT_EQ (stable.version, "1.0");
    // The last entry has no channel, so it defaults to stable; the dropped entry that named stable
    // had no version.
    EXPECT_EQ (stable.channel, "stable") << "a missing channel means stable";
    EXPECT_TRUE (stable.artifacts.empty());
}

TEST (ReleaseIndexDocument, ChangelogOnlyFromTheEnglishListOfAnObject)
{
    struct Case
    {
        const char* json;
        juce::StringArray changelog;
    };
    // Only the "en" list of an object is used, and its elements convert like text; a bare list, a
    // non-list "en", or no "en" gives nothing.
    const Case cases[] = {
        { R"(["a", "b"])", {} },
        { R"({"en": ["a", "b"], "de": ["c"]})", { "a", "b" } },
        { R"({"de": ["c"]})", {} },
        { R"({"en": "a"})", {} },
        { R"({"en": [1, true, null]})", { "1", "1", "" } },
        { R"("a")", {} },
        { "null", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (releaseFrom (juce::String (R"({"version": "1", "changelog": )") + c.json + "}").changelog, c.changelog) << c.json;
}

TEST (ReleaseIndexDocument, ChannelNullIsEmptyAndFoundByNeitherChannel)
{
    dock::CatalogProduct product;
    // A null channel is read as empty rather than as the missing-channel default of stable, so
    // neither lookup finds it.
    dock::parseReleaseIndex (R"({"releases": [{"version": "1.0", "channel": null}]})", product);
    ASSERT_EQ (product.releases.size(), 1u);
    EXPECT_EQ (product.releases[0].channel, "");
    EXPECT_EQ (dock::findRelease (product, "stable"), nullptr);
    EXPECT_EQ (dock::findRelease (product, "beta"), nullptr);
    EXPECT_EQ (dock::pickRelease (product), nullptr);
}

TEST (ReleaseIndexDocument, UnreadableDocumentsChangeNothing)
{
    // Besides non-documents and empty or mistyped release lists, a malformed value anywhere in the
    // text leaves the product untouched.
    const char* const unreadable[] = {
        "", "nonsense", "[]", R"([{"version": "1.0"}])", R"({"releases": []})", R"({"releases": {"version": "1.0"}})",
        R"({"releases": "1.0"})", R"({"Releases": [{"version": "1.0"}]})", R"({"releases": [{"version": "1.0"}])",
        R"({"releases": [{"version": "1.0", "size": -}]})", R"({"releases": [{"version": "1.0"}], "x": 1e})",
    };

    for (const auto* text : unreadable)
    {
        dock::CatalogProduct product;
        product.releases.push_back ({ "0.9" });
        dock::parseReleaseIndex (text, product);
        ASSERT_EQ (product.releases.size(), 1u) << text;
        EXPECT_EQ (product.releases[0].version, "0.9");
    }
}

TEST (ReleaseIndexDocument, ReadTwiceAppendsTwice)
{
    const juce::String index (R"({"releases": [{"version": "1.0"}, {"version": "1.1"}]})");
    dock::CatalogProduct product;
    // Nothing is deduplicated: the second parse adds both releases again after the first two.
    dock::parseReleaseIndex (index, product);
    dock::parseReleaseIndex (index, product);
    ASSERT_EQ (product.releases.size(), 4u);
    EXPECT_EQ (product.releases[2].version, "1.0");
    EXPECT_EQ (product.releases[3].version, "1.1");
}

// ---------------------------------------------------------------------------------------------
// Lookups

dock::Release release (const char* version, const char* channel, bool yanked = false)
{
    dock::Release r;
    r.version = version;
    r.channel = channel;
    r.yanked = yanked;
    return r;
}

TEST (CatalogLookups, FindReleaseMatchesChannelExactlyAndSkipsWithdrawn)
{
    dock::CatalogProduct product;
    // findRelease compares the channel exactly, so "Stable" and "stable " do not match "stable".
    // It skips yanked releases and returns the first match in list order (1.5, not 1.4), pointing
    // into product.releases.
    product.releases = { release ("3.0", "stable", true), release ("2.0", "Stable"), release ("1.9", "stable "),
                         release ("1.5", "stable"), release ("1.4", "stable"), release ("1.6-b", "beta") };

    const auto* stable = dock::findRelease (product, "stable");
    ASSERT_NE (stable, nullptr);
    EXPECT_EQ (stable, &product.releases[3]) << "the first match, not a copy";
    EXPECT_EQ (dock::findRelease (product, "Stable"), &product.releases[1]);
    EXPECT_EQ (dock::findRelease (product, "beta"), &product.releases[5]);
    EXPECT_EQ (dock::findRelease (product, "BETA"), nullptr);
    EXPECT_EQ (dock::findRelease (product, ""), nullptr);
}

TEST (CatalogLookups, PickReleasePrefersStableThenBeta)
{
    struct Case
    {
        std::vector<dock::Release> releases;
        const char* picked; // nullptr: none
    };
    // pickRelease takes the first non-yanked release with channel exactly "stable", else the first
    // non-yanked "beta", else nullptr. In case three the stable release wins though it is listed
    // after the beta. In the last case "Beta" does not count, so "1.0" is picked.
    const Case cases[] = {
        { {}, nullptr },
        { { release ("2.0", "stable", true), release ("2.1-b", "beta", true), release ("2.2-b", "beta") }, "2.2-b" },
        { { release ("2.1-b", "beta"), release ("2.0", "stable") }, "2.0" },
        { { release ("2.0", "stable", true), release ("2.1-b", "beta", true) }, nullptr },
        { { release ("2.0", "nightly") }, nullptr },
        { { release ("2.0", "Beta"), release ("1.0", "beta") }, "1.0" },
    };

    for (const auto& c : cases)
    {
        dock::CatalogProduct product;
        product.releases = c.releases;
        const auto* picked = dock::pickRelease (product);
        if (c.picked == nullptr)
        {
            EXPECT_EQ (picked, nullptr);
        }
        else
        {
            ASSERT_NE (picked, nullptr) << c.picked;
            EXPECT_EQ (picked->version, c.picked);
            // These two checks show that the pointer lies inside the product's own release vector
            // and is not a copy.
            EXPECT_GE (picked, product.releases.data());
            EXPECT_LT (picked, product.releases.data() + product.releases.size());
        }
    }
}

TEST (CatalogLookups, FindCatalogProductTakesTheFirstExactMatch)
{
    std::vector<dock::CatalogProduct> products (3);
    products[0].id = "Zirplon";
    products[1].id = "zirplon";
    products[2].id = "zirplon";

    // Matching is exact and case-sensitive, and the first of two equal ids is returned; an empty
    // vector gives nullptr.
    EXPECT_EQ (dock::findCatalogProduct (products, "zirplon"), &products[1]);
    EXPECT_EQ (dock::findCatalogProduct (products, "Zirplon"), &products[0]);
    for (const auto* miss : { "ZIRPLON", "zirplon ", "", "zirp" })
        EXPECT_EQ (dock::findCatalogProduct (products, miss), nullptr) << miss;
    EXPECT_EQ (dock::findCatalogProduct ({}, "zirplon"), nullptr);
}

TEST (CatalogLookups, FindArtifactWantsAWindowsInstallerExactly)
{
    auto artifact = [] (const char* kind, const char* platform, const char* url)
    {
        dock::Artifact a;
        a.kind = kind;
        a.platform = platform;
        a.url = url;
        return a;
    };

    dock::Release r;
    r.artifacts = { artifact ("installer", "Windows", "1"), artifact ("Installer", "windows", "2"),
                    artifact ("installer", "mac", "3"), artifact ("zip", "windows", "4"),
                    artifact ("installer", "windows", "5"), artifact ("installer", "windows", "6") };

    // An artifact counts only with kind exactly "installer" and platform exactly "windows"; the
    // first such one (url "5") is returned.
    EXPECT_EQ (dock::findArtifact (r), &r.artifacts[4]);
    EXPECT_TRUE (dock::isWindowsInstaller (r.artifacts[5]));
    EXPECT_FALSE (dock::isWindowsInstaller (r.artifacts[0]));
    EXPECT_FALSE (dock::isWindowsInstaller (r.artifacts[1]));

    // Cutting to four leaves no exact Windows installer, so nothing is found, as with a release
    // that has no artifacts.
    r.artifacts.resize (4);
    EXPECT_EQ (dock::findArtifact (r), nullptr);
    EXPECT_EQ (dock::findArtifact (dock::Release()), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Hostile text

TEST (CatalogHostileText, EveryPrefixAndMutationIsReadOrRejectedWithoutHarm)
{
    // The index includes a yanked string, an object changelog and a negative fractional size, so
    // mutations reach those conversions too.
    const juce::String index (R"({"releases": [{"version": "1.0", "yanked": "no", "changelog": {"en": ["x"]},
        "artifacts": [{"platform": "windows", "url": "https://h/a.exe", "size": -12.5e3}]}]})");

    for (const auto& original : { juce::String (fullCatalog), index })
    {
        // Every prefix, from empty to whole, goes to both parsers; their results are ignored, and
        // the test passes when no parse fails to return.
        for (int length = 0; length <= original.length(); ++length)
        {
            dock::CatalogSnapshot snapshot;
            dock::parseCatalog (original.substring (0, length), snapshot);
            dock::CatalogProduct product;
            dock::parseReleaseIndex (original.substring (0, length), product);
        }

        // A fixed seed makes the 400 rounds apply the same mutations on every run.
        juce::Random random (20261214);
        // JSON punctuation, digits, exponent and sign characters, the letters of true, false and
        // null, escape characters and one non-ASCII character.
        const juce::String alphabet (juce::CharPointer_UTF8 ("{}[]\",:-+.eE0123456789 \\'tfnul\xc3\xa9"));
        for (int round = 0; round < 400; ++round)
        {
            auto text = original;
            // nextInt with the range {1, 6} gives one to five edits. Each edit inserts one
            // character at a random place and replaces zero or one of the characters after it.
            for (int edits = random.nextInt ({ 1, 6 }); --edits >= 0;)
            {
                const auto at = random.nextInt (text.length() + 1);
                const auto replacement = juce::String::charToString (alphabet[random.nextInt (alphabet.length())]);
                text = text.substring (0, at) + replacement + text.substring (at + random.nextInt (2));
            }
            dock::CatalogSnapshot snapshot;
            if (dock::parseCatalog (text, snapshot))
            {
                // Whatever a mutation does, a catalogue that is accepted must still hold at least
                // one product.
                EXPECT_FALSE (snapshot.products.empty());
            }
            dock::CatalogProduct product;
            dock::parseReleaseIndex (text, product);
        }
    }
}

TEST (CatalogHostileText, DeepNestingIsRejectedNotRecursedInto)
{
    // The document limit is 262,144 bytes: enough for that many levels of nesting.
    const auto arrays = juce::String::repeatedString ("[", 262144);
    // Every level is an object with the key "a", placed inside a product that is otherwise valid.
    const auto objects = "{\"products\": [{\"id\": \"p\", \"x\": " + juce::String::repeatedString ("{\"a\":", 50000) + "1";

    dock::CatalogSnapshot snapshot;
    EXPECT_FALSE (dock::parseCatalog (arrays, snapshot));
    EXPECT_FALSE (dock::parseCatalog (objects, snapshot));
    dock::CatalogProduct product;
    dock::parseReleaseIndex ("{\"releases\": " + arrays, product);
    // Deeply nested arrays as the release list add no release.
    EXPECT_TRUE (product.releases.empty());
}

TEST (CatalogHostileText, ModestNestingStillReads)
{
    const auto nested = juce::String::repeatedString ("[", 40) + juce::String::repeatedString ("]", 40);
    dock::CatalogSnapshot snapshot;
    // Forty levels of nesting are still accepted, so the depth limit does not reject ordinary
    // documents.
    EXPECT_TRUE (dock::parseCatalog (R"({"products": [{"id": "p", "deep": )" + nested + "}]}", snapshot));
}
} // namespace
