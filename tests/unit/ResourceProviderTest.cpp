/*
 * Tests how the UI resource provider maps request paths to bytes and MIME types, using embedded
 * files and the mascot and banner cache folders in the data directory. The fixture writes the
 * cache files once for the whole suite, and some tests add more files to the same folders. Tables
 * of Served and NotServed cases drive each test. For each case the test checks that something is
 * served, then compares its MIME type and UTF-8 text with either a literal or the embedded
 * resource. Separate tests cover the slash-splitting of serveCachedFile, MIME lookup by ending and
 * the BinaryData name lookup.
 */
#include "app/ResourceProvider.h"
#include "services/DataDirectory.h"
#include "services/ReleaseIndex.h"
#include "tests/support/TestEnvironment.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
// Every path case resolves against these two folders, so the tests hold wherever the test run
// places its data directory.
juce::File mascots() { return dock::getMascotsDirectory(); }
juce::File banners() { return dock::getBannersDirectory(); }

// The parent is created first so that nested names such as "sub/x.svg" can be written into a
// folder that does not exist yet.
void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text));
}

juce::String textOf (const juce8::WebBrowserComponent::Resource& resource)
{
    // The byte count is passed explicitly, so an empty data vector gives an empty string and no
    // terminator is needed.
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (resource.data.data()), (int) resource.data.size());
}

juce::String embedded (const char* resourceName)
{
    // An unknown name gives nullptr, and this helper then returns an empty string, which the check
    // on non-empty expectations turns into a failure.
    int size = 0;
    const auto* bytes = BinaryData::getNamedResource (resourceName, size);
    return bytes == nullptr ? juce::String() : juce::String::fromUTF8 (bytes, size);
}

/** Cache files that the path cases below refer to, laid out in the test run's data folder. */
class ResourceProvider : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        writeText (mascots().getChildFile ("bromvex-2.svg"), "<svg id='bromvex'/>");
        writeText (mascots().getChildFile ("bromvex-2.mjs"), "export const poseSvg = 1;");
        writeText (mascots().getChildFile ("x.svg"), "<svg id='x'/>");
        writeText (mascots().getChildFile ("sub/x.svg"), "<svg id='nested'/>");
        writeText (banners().getChildFile ("x.png"), "PNG");
        writeText (banners().getChildFile ("spring.svg"), "<svg id='spring'/>");
        // A real file one level above the cache folders, so escaping paths such as
        // "/banners/../registry-cache.json" have a target that exists; their refusal then shows
        // the path was rejected, not merely missing.
        writeText (dock::getDataDirectory().getChildFile ("registry-cache.json"), "{\"secret\": true}");
    }
};

struct Served
{
    const char* path;
    // When this is nullptr, expectedResource names the BinaryData entry whose bytes must be
    // served.
    const char* expectedText;   // nullptr: the embedded file named by expectedResource
    const char* expectedResource;
    const char* expectedMime;
};

struct NotServed
{
    const char* path;
    // Used only in the trace message, to say which rule the path should break.
    const char* why;
};
} // namespace

TEST_F (ResourceProvider, ServesEmbeddedFilesAndCacheFiles)
{
    // Query strings and fragments are expected to be stripped, and both "/" and "" are expected to
    // serve index_html.
    const Served cases[] = {
        { "/", nullptr, "index_html", "text/html" },
        { "", nullptr, "index_html", "text/html" },
        { "/index.html", nullptr, "index_html", "text/html" },
        { "/index.html?x=1", nullptr, "index_html", "text/html" },
        { "/bundle.js", nullptr, "bundle_js", "text/javascript" },
        { "/vanto-logo.svg", nullptr, "vantologo_svg", "image/svg+xml" },
        { "/vanto-logo.svg?v=9#frag", nullptr, "vantologo_svg", "image/svg+xml" },
        { "/mascots/bromvex-2.svg?v=123", "<svg id='bromvex'/>", nullptr, "image/svg+xml" },
        { "/mascots/bromvex-2.mjs", "export const poseSvg = 1;", nullptr, "text/javascript" },
        { "/banners/spring.svg?v=1", "<svg id='spring'/>", nullptr, "image/svg+xml" },
        { "/banners/x.png", "PNG", nullptr, "application/octet-stream" },
    };

    for (const auto& c : cases)
    {
        // Each failure is tagged with its path, because all cases share one loop.
        SCOPED_TRACE (c.path);
        const auto resource = serveUiResource (c.path);
        ASSERT_TRUE (resource.has_value());
        EXPECT_EQ (resource->mimeType, c.expectedMime);

        const auto expected = c.expectedText != nullptr ? juce::String (c.expectedText) : embedded (c.expectedResource);
        // Without this, a misspelt resource name would expect "" and could match a wrongly empty
        // serve.
        EXPECT_FALSE (expected.isEmpty());
        EXPECT_EQ (textOf (*resource), expected);
    }
}

TEST_F (ResourceProvider, AnswersNothingOutsideItsFilesAndFolders)
{
    // A real cache file's full path, asked for below through the other folder's prefix, with and
    // without its leading slash.
    const auto absoluteMascot = mascots().getChildFile ("x.svg").getFullPathName();

    const NotServed cases[] = {
        { "/INDEX.HTML", "embedded names are case-sensitive" },
        { "/a/bundle.js", "names a/bundle.js" },
        { "index.html", "no slash: the name is empty" },
        { "/registry-cache.json", "not an embedded name" },
        { "/index_html", "resource names are not served names" },
        { "/mascots/", "the folder itself" },
        { "/mascots", "no file part" },
        { "/mascots/sub/x.svg", "a sub-folder" },
        { "/mascots/sub", "a folder" },
        { "/banners/../registry-cache.json", "outside the folder" },
        { "/banners/..", "the data folder" },
        { "/mascots/..%2Fregistry-cache.json", "a decoded slash still leads outside the folder" },
        { "/Mascots/x.svg", "the cache prefix is case-sensitive" },
        { "/banners/spring-2.svg", "not downloaded yet" },
        { "/banners//etc/passwd", "an absolute path" },
        { "/mascots/~/x.svg", "a home-relative path" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.path) + ": " + c.why);
        EXPECT_FALSE (serveUiResource (c.path).has_value());
    }

    // An absolute path to a real cache file, asked through the other cache's prefix.
    EXPECT_FALSE (serveUiResource ("/banners/" + absoluteMascot).has_value());
    // Dropping the first character turns the absolute path into a relative one, which must still
    // be refused.
    EXPECT_FALSE (serveUiResource ("/banners/" + absoluteMascot.substring (1)).has_value());
}

TEST_F (ResourceProvider, PercentEscapesAreDecodedOnceAsUtf8BeforeTheChecks)
{
    // The name is given as raw UTF-8 bytes, so it matches the percent escapes in the table below
    // byte for byte.
    writeText (mascots().getChildFile (juce::CharPointer_UTF8 ("zirpl\xc3\xb6n.svg")), "<svg id='zirploen'/>");
    writeText (mascots().getChildFile (juce::CharPointer_UTF8 ("\xe3\x82\xba\xf0\x9f\xa7\x80.mjs")), "export const poseSvg = 2;");
    // Together with "100%25.svg", this file shows that decoding runs exactly once: "%25" must
    // reach "100%.svg", and "%2525" must reach "100%25.svg".
    writeText (mascots().getChildFile ("100%.svg"), "<svg id='percent'/>");
    writeText (mascots().getChildFile ("100%25.svg"), "<svg id='escaped'/>");
    writeText (mascots().getChildFile ("a b.svg"), "<svg id='space'/>");

    // Hex digits in either case must decode, and a decoded "m" in "%6Dascots" must still match the
    // folder prefix.
    const Served served[] = {
        { "/mascots/zirpl%C3%B6n.svg?v=17", "<svg id='zirploen'/>", nullptr, "image/svg+xml" },
        { "/mascots/zirpl%c3%b6n.svg", "<svg id='zirploen'/>", nullptr, "image/svg+xml" },
        { "/mascots/%E3%82%BA%F0%9F%A7%80.mjs", "export const poseSvg = 2;", nullptr, "text/javascript" },
        { "/mascots/100%25.svg", "<svg id='percent'/>", nullptr, "image/svg+xml" },
        { "/mascots/100%2525.svg", "<svg id='escaped'/>", nullptr, "image/svg+xml" },
        { "/mascots/a%20b.svg", "<svg id='space'/>", nullptr, "image/svg+xml" },
        { "/banners/%73pring.svg", "<svg id='spring'/>", nullptr, "image/svg+xml" },
        { "/index%2Ehtml", nullptr, "index_html", "text/html" },
        { "/%6Dascots/x.svg", "<svg id='x'/>", nullptr, "image/svg+xml" }, // decoded before the prefix check
    };
    for (const auto& c : served)
    {
        SCOPED_TRACE (c.path);
        const auto resource = serveUiResource (c.path);
        ASSERT_TRUE (resource.has_value());
        EXPECT_EQ (resource->mimeType, c.expectedMime);
        EXPECT_EQ (textOf (*resource), c.expectedText != nullptr ? juce::String (c.expectedText) : embedded (c.expectedResource));
    }

    // Every entry is refused after decoding: a path separator or ".." produced by decoding, a NUL,
    // a broken escape, or bytes that are not well-formed UTF-8.
    const NotServed refused[] = {
        { "/mascots/%2E%2E/registry-cache.json", "a decoded .. leads outside the folder" },
        { "/mascots/%2e%2e%2fregistry-cache.json", "the same in lower case" },
        { "/banners/..%5Cregistry-cache.json", "a decoded backslash" },
        { "/mascots/sub%2Fx.svg", "a decoded slash names a sub-folder" },
        { "/banners/%2Fetc%2Fpasswd", "a decoded absolute path" },
        { "/mascots/%252E%252E/registry-cache.json", "decoded once only: %2E%2E is no .." },
        { "/mascots/x.svg%00.png", "a decoded NUL" },
        { "/mascots/x%00", "a decoded NUL at the end" },
        { "/mascots/x.svg%", "a cut-off escape" },
        { "/mascots/x.svg%2", "a cut-off escape" },
        { "/mascots/x%zz.svg", "no hex digits" },
        { "/mascots/x%+1.svg", "no hex digits" },
        { "/mascots/zirpl%C3.svg", "a cut-off UTF-8 sequence" },
        { "/mascots/%C0%AE%C0%AE/registry-cache.json", "overlong UTF-8 for dots" },
        { "/mascots/%ED%A0%80.svg", "a UTF-8 surrogate" },
        { "/mascots/%FF.svg", "no UTF-8 at all" },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (juce::String (c.path) + ": " + c.why);
        EXPECT_FALSE (serveUiResource (c.path).has_value());
    }
}

TEST_F (ResourceProvider, ServeCachedFileTakesTheTextAfterTheFirstSlash)
{
    // Text before the first slash is ignored, so "anything/x.svg" resolves to x.svg in the given
    // folder.
    const auto served = serveCachedFile (mascots(), "anything/x.svg");
    ASSERT_TRUE (served.has_value());
    EXPECT_EQ (textOf (*served), "<svg id='x'/>");
    EXPECT_EQ (served->mimeType, "image/svg+xml");

    // With no slash the relative part is empty, which names the folder itself, and a folder is not
    // served.
    EXPECT_FALSE (serveCachedFile (mascots(), "x.svg").has_value()) << "no slash: empty relative part, the folder";
    EXPECT_FALSE (serveCachedFile (mascots(), "mascots/sub/x.svg").has_value());
    EXPECT_FALSE (serveCachedFile (mascots(), "mascots/" + mascots().getChildFile ("sub/x.svg").getFullPathName()).has_value());
}

// An empty file must still count as served, with empty data, so it stays distinct from a missing
// file.
TEST_F (ResourceProvider, ServesAnEmptyCacheFile)
{
    writeText (banners().getChildFile ("empty.svg"), "");
    const auto served = serveUiResource ("/banners/empty.svg");
    ASSERT_TRUE (served.has_value());
    EXPECT_TRUE (served->data.empty());
}

TEST (MimeTypeForPath, FollowsTheEndingWithLetterCase)
{
    // Endings are matched case-sensitively, ".png" and ".json" fall back to octet-stream, and
    // "html" without a dot has no ending.
    const std::pair<const char*, const char*> cases[] = {
        { "index.html", "text/html" },
        { "a/b.css", "text/css" },
        { "bundle.js", "text/javascript" },
        { "mascots/bromvex-2.mjs", "text/javascript" },
        { "vanto-logo.svg", "image/svg+xml" },
        { "logo.SVG", "application/octet-stream" },
        { "page.HTML", "application/octet-stream" },
        { "banners/x.png", "application/octet-stream" },
        { "data.json", "application/octet-stream" },
        { "html", "application/octet-stream" },
        { "", "application/octet-stream" },
    };

    for (const auto& [name, mime] : cases)
        EXPECT_EQ (mimeTypeForPath (name), mime) << name;
}

TEST (EmbeddedResources, LookupByNameAndItsFailures)
{
    // The size starts at -1 so that the check below proves the lookup wrote a value.
    int size = -1;
    EXPECT_NE (BinaryData::getNamedResource ("index_html", size), nullptr);
    EXPECT_GT (size, 0);

    // Served names and different letter case are not resource names; each lookup must give nullptr
    // and set the size to 0.
    for (const char* unknown : { "", "index.html", "INDEX_HTML", "vanto-logo.svg" })
    {
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (unknown, size), nullptr) << unknown;
        EXPECT_EQ (size, 0) << unknown;
    }
}
