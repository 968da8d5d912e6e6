/*
 * Runs the plug-in scanner on real files in a temporary folder. Helpers write Info.plist and
 * moduleinfo.json files into bundle folders. The tests then move up through the layers: reading
 * one key from one plist, reading one module-info file, reading one bundle, scanning folders of
 * bundles, and finally grouping copies by identifier and judging duplicates and version conflicts.
 * Many cases feed malformed, oversized, binary or hostile input and expect an empty or false
 * result within a bounded time. Each test makes its own TempFolder, so the files it checks are its
 * own.
 */
#include "platform/PluginFolders.h"
#include "services/AppInfo.h"
#include "services/KnownProducts.h"
#include "services/PluginScan.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

using testenv::TempFolder;

namespace
{
// Every expected identifier is built from this prefix, so the cases hold whatever the maker's
// prefix is.
const juce::String prefix = dock::bundleIdPrefix();

// Wraps a dict body in a complete plist document, with its XML declaration and document type, so
// each case varies only what sits inside the root dict.
juce::String plistDocument (const juce::String& dictBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" + dictBody + "\n</dict>\n</plist>\n";
}

// Puts a CFBundleName entry before the identifier, so the wanted key is never the dict's first
// child. The "only a plist" case below expects the folder name rather than this "Ignored" value,
// which shows that the plist's name is not used.
juce::String plistWith (const juce::String& bundleId, const juce::String& version)
{
    return plistDocument ("  <key>CFBundleName</key>\n  <string>Ignored</string>\n"
                          "  <key>CFBundleIdentifier</key>\n  <string>" + bundleId + "</string>\n"
                          "  <key>CFBundleShortVersionString</key>\n  <string>" + version + "</string>");
}

// Builds the text with two classes so that only the first CID can be the one read, and with a
// trailing comma before the closing brace, which the reader must accept. Passing an empty classId
// gives a CID member holding an empty string.
juce::String moduleInfoWith (const juce::String& name, const juce::String& version, const juce::String& vendor,
                             const juce::String& classId)
{
    return "{\n  \"Name\": \"" + name + "\",\n  \"Version\": \"" + version + "\",\n"
           "  \"Factory Info\": { \"Vendor\": \"" + vendor + "\", \"URL\": \"\" },\n"
           "  \"Classes\": [ { \"CID\": \"" + classId + "\", \"Name\": \"x\" }, { \"CID\": \"SECOND\" } ],\n}\n";
}

// The two false arguments write plain text with no byte-order mark; tests that need a mark or
// another encoding write raw bytes instead. Failures are EXPECTs, not ASSERTs, because a helper
// that returns a value cannot use ASSERT; the test carries on and its own checks then fail.
juce::File writeFile (const juce::File& file, const juce::String& text)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
    return file;
}

/** A bundle folder with the given files; an empty text leaves that file out. */
juce::File makeBundle (const juce::File& folder, const juce::String& name, const juce::String& plist,
                       const juce::String& moduleInfo)
{
    // The folder is created even when both texts are empty, which gives the bundles with no files
    // at all that several tests need.
    auto bundle = folder.getChildFile (name);
    EXPECT_TRUE (bundle.createDirectory().wasOk());
    if (plist.isNotEmpty())
        writeFile (bundle.getChildFile ("Contents/Info.plist"), plist);
    if (moduleInfo.isNotEmpty())
        writeFile (bundle.getChildFile ("Contents/Resources/moduleinfo.json"), moduleInfo);
    return bundle;
}

// Every call overwrites the same Info.plist at the top of the temporary folder, so a loop over
// cases reuses one file and each case replaces the one before it.
juce::File plistFile (const TempFolder& temp, const juce::String& text)
{
    return writeFile (temp / "Info.plist", text);
}

// Keeps only each result's folder name, in scan order; tests whose result order is not fixed sort
// the names before comparing.
juce::StringArray pathsOf (const std::vector<dock::PluginLocation>& found)
{
    juce::StringArray names;
    for (auto& location : found)
        names.add (location.path.getFileName());
    return names;
}

/** Every entry below the folder with size and time, to show that nothing was written. */
juce::StringArray treeOf (const juce::File& folder)
{
    juce::StringArray entries;
    // Recursive listing of files and folders that does not follow symbolic links. Each entry
    // carries its size and its modification time in milliseconds, so a rewrite with the same
    // content still changes the snapshot.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                           juce::File::FollowSymlinks::no))
        entries.add (entry.getFile().getFullPathName() + " " + juce::String (entry.getFileSize()) + " "
                     + juce::String (entry.getModificationTime().toMilliseconds()));
    // Sorted with case counting, so two snapshots compare equal whatever order the directory
    // listing returned.
    entries.sort (false);
    return entries;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Plug-in folders

TEST (PluginScan, PluginFoldersAreVst3PlacesWithSystemFoldersFirst)
{
    // On this platform the list holds exactly three VST3 folders: the two fixed system paths, then
    // .vst3 under the fake home that the test environment supplies.
    const auto folders = dock::getPluginFolders();
    ASSERT_EQ (folders.size(), 3u);
    EXPECT_EQ (folders[0].folder, juce::File ("/usr/lib/vst3"));
    EXPECT_EQ (folders[1].folder, juce::File ("/usr/local/lib/vst3"));
    EXPECT_EQ (folders[2].folder, testenv::fakeHome().getChildFile (".vst3"));
    for (size_t i = 0; i < folders.size(); ++i)
    {
        EXPECT_EQ (folders[i].format, dock::PluginFormat::vst3);
        // Position alone decides the scope here: the first two entries are system folders and the
        // third is the user's.
        EXPECT_EQ (folders[i].scope, i < 2 ? dock::PluginScope::system : dock::PluginScope::user);
    }
}

// ---------------------------------------------------------------------------------------------
// Info.plist

TEST (PluginScan, PlistValuesFollowTheirKeyInTheRootDict)
{
    // One input document, the key asked for and the text expected; "what" labels a failure.
    struct Case
    {
        const char* what;
        juce::String document;
        const char* key;
        const char* expected;
    };
    const juce::String id = "CFBundleIdentifier";
    // Together these fix the rules: the value is the node right after the key in the root's first
    // dict; nested dicts, dicts below other children and a root that is itself a dict are not
    // searched; tags match without case but key text matches with case after trimming; the first
    // matching key wins; the whole text of the value is joined and trimmed, so "a<b>b</b>c" gives
    // "abc"; loose text after the key counts as the value; comments are skipped and entities and
    // CDATA expand.
    const Case cases[] = {
        { "string value", plistWith ("com.x.y", "1.2"), "CFBundleIdentifier", "com.x.y" },
        { "second key", plistWith ("com.x.y", "1.2"), "CFBundleShortVersionString", "1.2" },
        { "blanks around the value are trimmed", plistWith ("com.x.y", "  1.2.3 \t\n "), "CFBundleShortVersionString", "1.2.3" },
        { "integer element after the key", plistDocument ("<key>CFBundleIdentifier</key><integer>42</integer>"), "CFBundleIdentifier", "42" },
        { "key is the dict's last child", plistDocument ("<key>A</key><string>a</string><key>CFBundleIdentifier</key>"), "CFBundleIdentifier", "" },
        { "nested dict is not searched", plistDocument ("<key>Inner</key><dict><key>CFBundleIdentifier</key><string>deep</string></dict>"), "CFBundleIdentifier", "" },
        { "dict below another root child",
          "<plist><array><dict><key>CFBundleIdentifier</key><string>deep</string></dict></array></plist>", "CFBundleIdentifier", "" },
        { "first dict of the root counts",
          "<plist><array/><dict><key>K</key><string>one</string></dict><dict><key>K</key><string>two</string></dict></plist>", "K", "one" },
        { "tags ignore case", "<PLIST><DICT><KEY>K</KEY><String>v</String></DICT></PLIST>", "K", "v" },
        { "key text is trimmed", plistDocument ("<key>  K \n</key><string>v</string>"), "K", "v" },
        { "key compares with case", plistDocument ("<key>k</key><string>v</string>"), "K", "" },
        { "first matching key wins", plistDocument ("<key>K</key><string>one</string><key>K</key><string>two</string>"), "K", "one" },
        { "value's whole text is joined", plistDocument ("<key>K</key><string>a<b>b</b>c</string>"), "K", "abc" },
        { "text after the key is the next node", plistDocument ("<key>K</key> loose <string>v</string>"), "K", "loose" },
        { "comment between key and value is dropped", plistDocument ("<key>K</key><!-- note --><string>v</string>"), "K", "v" },
        { "empty value element", plistDocument ("<key>K</key><string/>"), "K", "" },
        { "entities are expanded", plistDocument ("<key>K</key><string>a&amp;b&#x41;</string>"), "K", "a&bA" },
        { "CDATA value", plistDocument ("<key>K</key><string><![CDATA[ <v> ]]></string>"), "K", "<v>" },
        { "empty dict", "<plist><dict/></plist>", "K", "" },
        { "no dict", "<plist><array><string>K</string></array></plist>", "K", "" },
        { "root is the dict itself", "<dict><key>K</key><string>v</string></dict>", "K", "" },
        { "byte-order mark", juce::String::fromUTF8 ("\xef\xbb\xbf") + plistDocument ("<key>K</key><string>v</string>"), "K", "v" },
    };

    // All cases share one folder and one file path through plistFile; each iteration rewrites it
    // before reading.
    TempFolder temp;
    for (const auto& c : cases)
        EXPECT_EQ (dock::readPlistString (plistFile (temp, c.document), c.key), c.expected) << c.what;
}

// Processing instructions and a comment before the root must be skipped, and the value mixes
// decimal, hex and named references with a CDATA section; all of them expand, in order, into one
// string.
TEST (PluginScan, ProcessingInstructionsBeforeTheRootAndReferencesAreRead)
{
    TempFolder temp;
    const auto document = "<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"a\"?>\n<!-- a & b <?x?> -->\n"
                          "<plist><dict><key>CFBundleIdentifier</key><string>a&#65;&#x1D400;&lt;<![CDATA[<b>]]></string></dict></plist>";
    EXPECT_EQ (dock::readPlistString (plistFile (temp, document), "CFBundleIdentifier"),
               juce::String (juce::CharPointer_UTF8 ("aA\xf0\x9d\x90\x80<<b>")));
}

// A file holding only the three bytes of a byte-order mark is empty text once the mark is skipped.
TEST (PluginScan, BundleFilesHoldingOnlyAByteOrderMarkReadAsNothing)
{
    TempFolder temp;
    // Both texts empty, so this makes only the bundle folder; the loop below writes the two files
    // by hand.
    const auto bundle = makeBundle (temp.folder, "Mark.vst3", {}, {});
    for (auto path : { "Contents/Info.plist", "Contents/Resources/moduleinfo.json" })
    {
        ASSERT_TRUE (bundle.getChildFile (path).getParentDirectory().createDirectory().wasOk());
        // replaceWithData writes the bytes as given, with nothing added before them.
        ASSERT_TRUE (bundle.getChildFile (path).replaceWithData ("\xef\xbb\xbf", 3));
    }

    // An empty plist gives no identifier, an empty moduleinfo.json fails, and so the bundle as a
    // whole is not accepted.
    EXPECT_EQ (dock::readPlistString (bundle.getChildFile ("Contents/Info.plist"), "CFBundleIdentifier"), "");
    juce::String name, version, classId, vendor;
    EXPECT_FALSE (dock::readModuleInfo (bundle, name, version, classId, vendor));
    dock::PluginLocation location;
    EXPECT_FALSE (dock::readPluginBundle (bundle, dock::PluginFormat::vst3, dock::PluginScope::system, location));
}

// The plist is written as UTF-16 with its mark first, and its value holds a non-ASCII letter, so
// both the detection of the encoding and the decoding are checked.
TEST (PluginScan, PlistInUtf16IsRead)
{
    TempFolder temp;
    const auto text = plistDocument (juce::String::fromUTF8 ("<key>K</key><string>v\xc3\xa4</string>"));
    juce::MemoryOutputStream utf16;
    // These two bytes are the little-endian UTF-16 mark; writeShort then writes each code unit low
    // byte first to match.
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
        utf16.writeShort ((short) *p);
    const auto file = temp / "Info.plist";
    ASSERT_TRUE (file.replaceWithData (utf16.getData(), utf16.getDataSize()));
    EXPECT_EQ (dock::readPlistString (file, "K"), juce::String::fromUTF8 ("v\xc3\xa4"));
}

// Every input here must give an empty string. The list covers truncated text, text that is not
// XML, JSON, unclosed or unterminated elements, ten thousand unclosed dicts, entity definitions of
// every kind, processing instructions and comment-like text in places the XML reader treats
// differently, stray quotes, and character references that are cut off, out of range or not
// numeric.
TEST (PluginScan, MissingOrMalformedPlistReadsAsEmpty)
{
    TempFolder temp;
    // Four kilobytes of random bytes from a fixed seed, so a failure repeats on every run.
    juce::MemoryBlock junk (4096);
    juce::Random random (1234);
    for (size_t i = 0; i < junk.getSize(); ++i)
        junk[i] = (char) random.nextInt (256);

    // Cut at 180 characters, part of the way through the dict, so the document is well begun but
    // never closed.
    const juce::String truncated = plistWith ("com.x.y", "1.0").substring (0, 180);
    // In the entity case each level repeats the one below ten times: a is 10 characters, b 100, c
    // 1000, d 10000, and the eight references to d would expand to 80000 characters. The refusal
    // must come from the declaration itself, as the two cases with an unused, differently cased
    // declaration show.
    const juce::String cases[] = {
        "",
        truncated,
        "not xml at all",
        "<plist><dict><key>CFBundleIdentifier</key><string>a</plist>",
        "<plist><dict><key>CFBundleIdentifier</key><string>unterminated",
        "{\"CFBundleIdentifier\": \"com.x.y\"}",
        "<plist>" + juce::String::repeatedString ("<dict>", 10000) + "<key>CFBundleIdentifier</key><string>x</string>",
        "<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<plist><dict><key>CFBundleIdentifier</key><string>&d;&d;&d;&d;&d;&d;&d;&d;</string></dict></plist>",
        "<!DOCTYPE p [<!ENTITY e \"&e;\">]><plist><dict><key>CFBundleIdentifier</key><string>&e;</string></dict></plist>",
        "<!DOCTYPE p [<!ENTITY x SYSTEM \"/dev/zero\">]><plist><dict><key>CFBundleIdentifier</key><string>&x;</string></dict></plist>",
        // An entity declaration is refused in any letter case, even one that nothing refers to.
        "<!DOCTYPE p [<!entity a \"b\">]><plist><dict><key>CFBundleIdentifier</key><string>com.x.y</string></dict></plist>",
        "<!DOCTYPE p [<!EnTiTy a \"b\">]><plist><dict><key>CFBundleIdentifier</key><string>com.x.y</string></dict></plist>",
        "<plist><dict><key>CFBundleIdentifier</key>&" + juce::String::repeatedString ("<a>", 10000) + ";</dict></plist>",
        // A processing instruction inside an element once sent JUCE's reader round in circles.
        plistWith ("com.other.plugin<?build 42?>.beta", "1.0"),
        "<t><?" "?>>",
        // ... also where a "comment" the scan skipped is none to JUCE's reader: in a closing tag, in
        // an attribute value, in a document type, in a processing instruction before the root.
        "<plist><dict><key>CFBundleIdentifier</key<!-- x><string><?p?>x</string> --></dict></plist>",
        "<plist a=\"<!--\"><dict><key>CFBundleIdentifier</key><string><?p?>x</string></dict> --></plist>",
        "<!DOCTYPE p <!-- >><plist><dict><key>CFBundleIdentifier</key><string><?p?>x</string></dict></plist>-->",
        "<?p <!-- ?><plist><dict><key>CFBundleIdentifier</key><string><?q?>x</string></dict></plist>-->",
        // ... or where a stray quote in a tag makes the rest look like an attribute value.
        "<plist><dict><key a\"b>CFBundleIdentifier</key><string><?p?>x</string></dict></plist>",
        // Inside the document nothing is passed over unchecked, comments and CDATA sections included.
        plistWith ("com.x<![CDATA[ & ]]>", "1.0"),
        plistWith ("com.x<!-- <?p?> -->", "1.0"),
        // Character references cut off by the end of the text, or naming no character.
        "<s>&#x",
        plistWith ("com.x&#x41", "1.0").substring (0, plistWith ("com.x&#x41", "1.0").indexOf ("&#x41") + 5),
        plistWith ("com.x&#", "1.0"),
        plistWith ("com.x&#0;", "1.0"),
        plistWith ("com.x&#xd800;", "1.0"),
        plistWith ("com.x&#x110000;", "1.0"),
        plistWith ("com.x&#x7fffffff;", "1.0"),
        plistWith ("com.x&#4294967361;", "1.0"),
        plistWith ("com.x&nbsp;", "1.0"),
        plistWith ("com.x & co", "1.0"),
    };

    // Only the first 60 characters of the input label a failure, since some inputs are tens of
    // kilobytes long.
    for (const auto& text : cases)
        EXPECT_EQ (dock::readPlistString (plistFile (temp, text), "CFBundleIdentifier"), "") << text.substring (0, 60);

    // The random bytes go through replaceWithData, so the reader sees them exactly as generated.
    ASSERT_TRUE ((temp / "junk.plist").replaceWithData (junk.getData(), junk.getSize()));
    EXPECT_EQ (dock::readPlistString (temp / "junk.plist", "CFBundleIdentifier"), "");

    // A missing file gives the same empty string as a broken one.
    EXPECT_EQ (dock::readPlistString (temp / "missing.plist", "CFBundleIdentifier"), "");
    (temp / "folder.plist").createDirectory();
    // A folder that carries a plist's name is not read as a file.
    EXPECT_EQ (dock::readPlistString (temp / "folder.plist", "CFBundleIdentifier"), "");
}

// The limit is on the file's size: at exactly maxBundleFileBytes the value is still read, and one
// more byte makes the reader refuse the whole file.
TEST (PluginScan, OversizedPlistReadsAsEmpty)
{
    TempFolder temp;
    const auto head = plistWith ("com.x.y", "1.0");
    // The padding is spaces after the closing tag; all the text is ASCII, so its length in
    // characters equals its size in bytes.
    const auto fits = head + juce::String::repeatedString (" ", (int) dock::maxBundleFileBytes - head.length());
    EXPECT_EQ (dock::readPlistString (plistFile (temp, fits), "CFBundleIdentifier"), "com.x.y");
    EXPECT_EQ (dock::readPlistString (plistFile (temp, fits + " "), "CFBundleIdentifier"), "");
}

// Two hundred key and string pairs come before the identifier, so the four hundred elements ahead
// of it must stay within the reader's tag limit.
TEST (PluginScan, PlistWithManyTagsWithinTheLimitIsRead)
{
    TempFolder temp;
    juce::String body;
    for (int i = 0; i < 200; ++i)
        body << "<key>Key" << i << "</key><string>" << i << "</string>";
    // The wanted key comes last, so the reader has to walk past every earlier pair.
    body << "<key>CFBundleIdentifier</key><string>com.x.y</string>";
    EXPECT_EQ (dock::readPlistString (plistFile (temp, plistDocument (body)), "CFBundleIdentifier"), "com.x.y");
}

// Ampersands are counted across the whole file, even inside a value nobody asked for: 200 escaped
// ampersands still let the identifier through, 300 make the reader give up.
TEST (PluginScan, PlistAmpersandsAreBounded)
{
    TempFolder temp;
    const auto withAmpersands = [] (int count)
    {
        return plistDocument ("<key>Copyright</key><string>" + juce::String::repeatedString ("&amp;", count) + "</string>"
                              "<key>CFBundleIdentifier</key><string>com.x.y</string>");
    };
    EXPECT_EQ (dock::readPlistString (plistFile (temp, withAmpersands (200)), "CFBundleIdentifier"), "com.x.y");
    EXPECT_EQ (dock::readPlistString (plistFile (temp, withAmpersands (300)), "CFBundleIdentifier"), "");
}

TEST (PluginScan, HostileBundleFilesAreReadQuickly)
{
    // Each of these once cost JUCE's readers time that grows with the square of the file
    // (minutes for the first at a megabyte); the bound is generous, a hang is what it catches.
    const auto spaces = juce::String::repeatedString (" ", 60000);
    // Lone ampersands followed by many spaces; an unfinished end tag after 500 open elements; and
    // a long document type followed by entity references. Each is padded to tens of kilobytes.
    const juce::String plists[] = {
        "<plist><dict><key>K</key><string>" + juce::String::repeatedString ("&", 5000) + spaces,
        "<plist><dict><key>K</key><string>" + juce::String::repeatedString ("&", 250) + spaces,
        juce::String::repeatedString ("<a>", 500) + "</" + spaces,
        "<!DOCTYPE x [" + juce::String::repeatedString ("y ", 29000) + "]><plist><dict><key>K</key><string>"
            + juce::String::repeatedString ("&x;", 250),
    };
    TempFolder temp;
    std::vector<juce::File> files;
    for (const auto& text : plists)
        files.push_back (writeFile (temp / ("hostile" + juce::String ((int) files.size()) + ".plist"), text));

    // A JSON object with six thousand members before "Name", so the module-info reader must get
    // through many keys and still find the name.
    juce::MemoryOutputStream json;
    json << "{";
    for (int i = 0; i < 6000; ++i)
        json << "\"k" << i << "\":1,";
    json << "\"Name\": \"N\"}";
    const auto bundle = makeBundle (temp.folder, "Keys.vst3", {}, json.toString());

    // One timer spans all the reads, so the five-second bound covers all of them together.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (const auto& file : files)
        EXPECT_EQ (dock::readPlistString (file, "K"), "");

    juce::String name, version, classId, vendor;
    EXPECT_TRUE (dock::readModuleInfo (bundle, name, version, classId, vendor));
    EXPECT_EQ (name, "N");

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
}

// Uses the system's mkfifo tool to make a named pipe where the plist should be; this test needs a
// POSIX system.
TEST (PluginScan, PlistThatIsAPipeIsNotOpened)
{
    TempFolder temp;
    juce::ChildProcess mkfifo;
    ASSERT_TRUE (mkfifo.start (juce::StringArray ("mkfifo", (temp / "Info.plist").getFullPathName())));
    // Waits up to ten seconds for mkfifo to exit.
    ASSERT_TRUE (mkfifo.waitForProcessToFinish (10000));
    ASSERT_TRUE ((temp / "Info.plist").exists());

    // Opening a pipe for reading would block until a writer comes; the reader must not try.
    EXPECT_EQ (dock::readPlistString (temp / "Info.plist", "CFBundleIdentifier"), "");
}

// ---------------------------------------------------------------------------------------------
// moduleinfo.json

TEST (PluginScan, ModuleInfoGivesNameVersionVendorAndFirstClassId)
{
    // moduleInfoWith writes a second class after this one; the CID read must come from the first.
    TempFolder temp;
    const auto bundle = makeBundle (temp.folder, "A.vst3", {}, moduleInfoWith ("Bromvex 2", "2.1.0", "VANTO", "ABCD1234"));

    juce::String name, version, classId, vendor;
    EXPECT_TRUE (dock::readModuleInfo (bundle, name, version, classId, vendor));
    EXPECT_EQ (name, "Bromvex 2");
    EXPECT_EQ (version, "2.1.0");
    EXPECT_EQ (classId, "ABCD1234");
    EXPECT_EQ (vendor, "VANTO");
}

TEST (PluginScan, ModuleInfoMembersReadLeniently)
{
    // One moduleinfo.json text, the reader's return value, and the four outputs expected
    // afterwards.
    struct Case
    {
        const char* what;
        const char* json;
        bool ok;
        const char* name;
        const char* version;
        // The test starts classId at "-", so an expected "-" shows that the reader left that
        // output untouched.
        const char* classId; // "-" when the output keeps its old text
        const char* vendor;
    };
    // Together these fix the rules: once the text parses as an object, name, version and vendor
    // are always overwritten, with missing or null members becoming empty; the result is true only
    // when name or version is non-empty; classId is written only when Classes is an array with a
    // first element, and is emptied if that element is not an object with a CID; values keep their
    // blanks; and non-string values convert as juce::var does, so an array prints as "[Array]".
    const Case cases[] = {
        { "numbers convert to text", R"({"Name": 5, "Version": 1.5, "Classes": [{"CID": 7}]})", true, "5", "1.5", "7", "" },
        { "only a version", R"({"Version": "1.0"})", true, "", "1.0", "-", "" },
        { "neither name nor version", R"({"Factory Info": {"Vendor": "VANTO"}, "Classes": [{"CID": "C1"}]})", false, "", "", "C1", "VANTO" },
        { "Factory Info not an object", R"({"Name": "N", "Factory Info": "VANTO"})", true, "N", "", "-", "" },
        { "Classes empty", R"({"Name": "N", "Classes": []})", true, "N", "", "-", "" },
        { "Classes not an array", R"({"Name": "N", "Classes": {"CID": "C1"}})", true, "N", "", "-", "" },
        { "first class not an object", R"({"Name": "N", "Classes": ["C1", {"CID": "C2"}]})", true, "N", "", "", "" },
        { "first class without CID", R"({"Name": "N", "Classes": [{}, {"CID": "C2"}]})", true, "N", "", "", "" },
        { "trailing commas", R"({"Name": "N", "Classes": [{"CID": "C1",},],})", true, "N", "", "C1", "" },
        { "null members", R"({"Name": null, "Version": null})", false, "", "", "-", "" },
        { "blanks are kept", R"({"Name": " N ", "Version": " 1.0 ", "Factory Info": {"Vendor": " VANTO "}})", true, " N ", " 1.0 ", "-", " VANTO " },
        { "nested values convert as juce::var does", R"({"Name": "N", "Version": ["1"]})", true, "N", "[Array]", "-", "" },
    };

    TempFolder temp;
    for (const auto& c : cases)
    {
        const auto bundle = makeBundle (temp.folder, "B.vst3", {}, c.json);
        // Starting values that differ from every expected value, so each comparison shows whether
        // the reader wrote that output.
        juce::String name = "old", version = "old", classId = "-", vendor = "old";
        EXPECT_EQ (dock::readModuleInfo (bundle, name, version, classId, vendor), c.ok) << c.what;
        EXPECT_EQ (name, c.name) << c.what;
        EXPECT_EQ (version, c.version) << c.what;
        EXPECT_EQ (classId, c.classId) << c.what;
        EXPECT_EQ (vendor, c.vendor) << c.what;
    }
}

// Every case here must return false and leave all four outputs as they were, unlike the
// parsed-object cases above, where the outputs are overwritten. The list covers truncation, a
// missing comma, a root that is not an object, XML, a file over the size limit, and nesting far
// past the depth limit. In the last case the closing brackets sit inside a quoted string, so they
// must not cancel out the thousand opening ones after it.
TEST (PluginScan, MissingOrMalformedModuleInfoReadsAsNothing)
{
    const juce::String cases[] = {
        "",
        "{\"Name\": \"Bromvex 2\", \"Version\": \"1.0\"",        // truncated
        "{\"Name\": \"Bromvex 2\" \"Version\": \"1.0\"}",        // missing comma
        "[{\"Name\": \"Bromvex 2\"}]",                          // an array
        "\"Bromvex 2\"",                                        // a bare value
        "<plist/>",
        "{\"Name\": \"" + juce::String::repeatedString ("x", (int) dock::maxBundleFileBytes) + "\"}", // too large
        "{\"Name\": \"N\", \"Deep\": " + juce::String::repeatedString ("[", 50000) + "}",
        "{\"Name\": \"N\", \"Deep\": " + juce::String::repeatedString ("{\"a\":", 10000) + "}",
        "{\"Name\": \"" + juce::String::repeatedString ("]", 1000) + "\", \"Deep\": " + juce::String::repeatedString ("[", 1000) + "}",
    };

    TempFolder temp;
    for (const auto& text : cases)
    {
        // An empty text would make makeBundle leave the file out, so a single space is written
        // instead; the file exists but holds no JSON.
        const auto bundle = makeBundle (temp.folder, "C.vst3", {}, text.isEmpty() ? " " : text);
        juce::String name = "old", version = "old", classId = "old", vendor = "old";
        EXPECT_FALSE (dock::readModuleInfo (bundle, name, version, classId, vendor)) << text.substring (0, 60);
        EXPECT_EQ (name + version + classId + vendor, "oldoldoldold") << text.substring (0, 60);
    }

    juce::String name, version, classId, vendor;
    // A bundle folder that does not exist fails like a broken file.
    EXPECT_FALSE (dock::readModuleInfo (temp / "Missing.vst3", name, version, classId, vendor));
    const auto asFolder = makeBundle (temp.folder, "D.vst3", {}, {});
    // moduleinfo.json exists here, but as a folder, and that must not be read as a file.
    asFolder.getChildFile ("Contents/Resources/moduleinfo.json").createDirectory();
    EXPECT_FALSE (dock::readModuleInfo (asFolder, name, version, classId, vendor));
}

// Forty nested arrays inside the root object are within the depth limit. The brackets and braces
// inside the quoted "Quoted" value are only text, not nesting.
TEST (PluginScan, ModuleInfoWithNestingWithinTheLimitIsRead)
{
    TempFolder temp;
    const auto text = "{\"Name\": \"N\", \"Deep\": " + juce::String::repeatedString ("[", 40)
                      + juce::String::repeatedString ("]", 40) + ", \"Quoted\": \"[[[[{{{{\"}";
    const auto bundle = makeBundle (temp.folder, "E.vst3", {}, text);
    juce::String name, version, classId, vendor;
    EXPECT_TRUE (dock::readModuleInfo (bundle, name, version, classId, vendor));
    EXPECT_EQ (name, "N");
}

// Two hundred rounds, each writing the same junk to both bundle files. Even rounds use random
// bytes; odd rounds draw from the 19 characters of the markup string, which is more likely to
// reach deep into the parsers. Sizes run from 0 to 2999 bytes.
TEST (PluginScan, BinaryJunkInBundleFilesIsNeverACrash)
{
    TempFolder temp;
    juce::Random random (42);
    for (int round = 0; round < 200; ++round)
    {
        juce::MemoryBlock junk ((size_t) random.nextInt (3000));
        for (size_t i = 0; i < junk.getSize(); ++i)
            junk[i] = (char) (round % 2 == 0 ? random.nextInt (256) : "<>/![]{}\"'&;:=?- ab"[random.nextInt (19)]);

        const auto bundle = temp / "Junk.vst3";
        bundle.getChildFile ("Contents/Resources").createDirectory();
        ASSERT_TRUE (bundle.getChildFile ("Contents/Info.plist").replaceWithData (junk.getData(), junk.getSize()));
        ASSERT_TRUE (bundle.getChildFile ("Contents/Resources/moduleinfo.json").replaceWithData (junk.getData(), junk.getSize()));

        dock::PluginLocation location;
        // The return value is ignored; the test passes as long as every call returns.
        dock::readPluginBundle (bundle, dock::PluginFormat::vst3, dock::PluginScope::system, location); // any answer, as long as it answers
    }
}

// ---------------------------------------------------------------------------------------------
// One bundle

TEST (PluginScan, ModuleInfoNamingTheMakerMakesTheIdentifier)
{
    // No plist and no class ID. The vendor matches the maker's, so the identifier is made from the
    // module's name; the folder name plays no part.
    TempFolder temp;
    const auto bundle = makeBundle (temp.folder, "Whatever.vst3", {}, moduleInfoWith ("Bromvex 2", "2.0.1", "VANTO", ""));

    dock::PluginLocation location;
    ASSERT_TRUE (dock::readPluginBundle (bundle, dock::PluginFormat::vst3, dock::PluginScope::user, location));
    // "Bromvex 2" becomes the prefix plus "bromvex2", the same identifier as the first entry in
    // the known-product list.
    EXPECT_EQ (location.bundleId, prefix + "bromvex2");
    EXPECT_EQ (location.bundleId, dock::knownProducts()[0].bundleId);
    EXPECT_EQ (location.name, "Bromvex 2");
    EXPECT_EQ (location.version, "2.0.1");
    EXPECT_EQ (location.classId, "");
    EXPECT_EQ (location.path, bundle);
    EXPECT_EQ (location.format, dock::PluginFormat::vst3);
    EXPECT_EQ (location.scope, dock::PluginScope::user);
}

// The vendor differs from the maker's only in letter case, which is enough to make no identifier.
TEST (PluginScan, VendorInAnotherCaseMakesNoIdentifier)
{
    TempFolder temp;
    const auto withClass = makeBundle (temp.folder, "Bromvex 2.vst3", {}, moduleInfoWith ("Bromvex 2", "2.0", "Vanto", "CID1"));
    const auto withoutClass = makeBundle (temp.folder, "Bromvex X.vst3", {}, moduleInfoWith ("Bromvex 2", "2.0", "Vanto", ""));

    dock::PluginLocation location;
    ASSERT_TRUE (dock::readPluginBundle (withClass, dock::PluginFormat::vst3, dock::PluginScope::system, location));
    // With a class ID the bundle is still accepted, with an empty identifier.
    EXPECT_EQ (location.bundleId, "");
    EXPECT_EQ (location.classId, "CID1");
    // With neither an identifier nor a class ID the bundle is not accepted.
    EXPECT_FALSE (dock::readPluginBundle (withoutClass, dock::PluginFormat::vst3, dock::PluginScope::system, location));

    // The scan drops both bundles even with an empty wanted list, because a scanned copy needs an
    // identifier that carries the maker's prefix.
    EXPECT_TRUE (dock::scanPluginFolders ({ { temp.folder, dock::PluginFormat::vst3, dock::PluginScope::system } }, dock::knownBundleIds()).empty());
    EXPECT_TRUE (dock::scanPluginFolders ({ { temp.folder, dock::PluginFormat::vst3, dock::PluginScope::system } }, {}).empty());
}

// A moduleinfo.json with only a class ID is enough for the bundle to be accepted, and the name
// then comes from the folder name without its extension; a scan still passes it over, because it
// has no identifier.
TEST (PluginScan, OnlyAClassIdCountsWithTheFolderName)
{
    TempFolder temp;
    const auto bundle = makeBundle (temp.folder, "Bromvex 2.vst3", {}, R"({"Classes": [{"CID": "5A1B"}]})");

    dock::PluginLocation location;
    ASSERT_TRUE (dock::readPluginBundle (bundle, dock::PluginFormat::vst3, dock::PluginScope::user, location));
    EXPECT_EQ (location.classId, "5A1B");
    EXPECT_EQ (location.name, "Bromvex 2");
    EXPECT_EQ (location.bundleId, "");
    EXPECT_EQ (location.version, "");

    EXPECT_TRUE (dock::scanPluginFolders ({ { temp.folder, dock::PluginFormat::vst3, dock::PluginScope::system } }, dock::knownBundleIds()).empty());
}

// Folders whose names are not valid UTF-8 must be skipped both by the platform's folder listing
// and by the scan, while valid names beside them are still found.
TEST (PluginScan, BundleNamedInBytesThatAreNotUtf8IsPassedOver)
{
    TempFolder temp;
    makeBundle (temp / "VST3", "Zirplon.vst3", plistWith (prefix + "zirplon", "1.0"), {});
    makeBundle (temp / "VST3", "Upper.VST3", plistWith (prefix + "upper", "1.0"), {});
    const auto folder = (temp / "VST3").getFullPathName().toStdString();
    // Each string is a slash followed by bytes that are not valid UTF-8, then the bundle
    // extension.
    const std::string badNames[] = { "/\xc0irssecoco.vst3", "/\xe0" "a.vst3", "/\x80.vst3", "/Caf\xe9.vst3" };
    for (const auto& name : badNames)
    {
        // Made by bytes, as juce cannot name such a folder; each looks like one of the maker's.
        ASSERT_TRUE (std::filesystem::create_directories (folder + name + "/Contents")) << name;
        // Each bad folder gets a plist with the maker's prefix, so any bad folder that was read
        // would show up among the identifiers below.
        std::ofstream (folder + name + "/Contents/Info.plist") << plistWith (prefix + "bad", "1.0");
    }

    // The platform listing works on byte paths. It matches the extension without regard to letter
    // case, so "Upper.VST3" is returned, and it returns only the two valid names.
    auto names = platform::bundleFolderNames (folder, ".vst3");
    std::sort (names.begin(), names.end());
    EXPECT_EQ (names, std::vector<std::string> ({ "Upper.VST3", "Zirplon.vst3" }));

    const auto found = dock::scanPluginFolders ({ { temp / "VST3", dock::PluginFormat::vst3, dock::PluginScope::system } }, {});
    juce::StringArray ids;
    for (const auto& location : found)
        ids.add (location.bundleId);
    ids.sort (false);
    // Only the two valid bundles appear, each under its own identifier.
    EXPECT_EQ (ids.joinIntoString (" "), prefix + "upper " + prefix + "zirplon");

    // juce's own listing, which the temporary folder's removal uses, cannot take these names.
    for (const auto& name : badNames)
        std::filesystem::remove_all (folder + name);
}

// The name holds non-ASCII letters and a dot of its own ("Test.v2"), so only the final ".vst3" may
// be cut to form the name.
TEST (PluginScan, FolderNameOutsideAsciiGivesTheName)
{
    TempFolder temp;
    const auto name = juce::String::fromUTF8 ("Br\xc3\xb6mvex \xe2\x80\x93 Test.v2");
    makeBundle (temp / "VST3", name + ".vst3", plistWith (prefix + "zirplon", "1.0"), {});

    const auto found = dock::scanPluginFolders ({ { temp / "VST3", dock::PluginFormat::vst3, dock::PluginScope::system } }, {});
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].name, name); // cut before the last dot only
    EXPECT_EQ (found[0].path.getFileName(), name + ".vst3");
}

// Every failing call must leave the record exactly as it was, including a scope value outside the
// named ones. The first bundle has an empty identifier, a vendor that is not the maker's and no
// class ID; the second has no files; the third does not exist.
TEST (PluginScan, BundleWithoutIdentifierOrClassLeavesTheRecordAlone)
{
    TempFolder temp;
    const auto bundle = makeBundle (temp.folder, "Bromvex 2.vst3", plistWith ("", "1.0"), moduleInfoWith ("Other", "1.0", "Someone", ""));
    const auto empty = makeBundle (temp.folder, "Empty.vst3", {}, {});

    dock::PluginLocation location;
    location.name = "untouched";
    location.scope = static_cast<dock::PluginScope> (7); // no scope the platform names
    EXPECT_FALSE (dock::readPluginBundle (bundle, dock::PluginFormat::vst3, dock::PluginScope::system, location));
    EXPECT_FALSE (dock::readPluginBundle (empty, dock::PluginFormat::vst3, dock::PluginScope::system, location));
    EXPECT_FALSE (dock::readPluginBundle (temp / "Missing.vst3", dock::PluginFormat::vst3, dock::PluginScope::system, location));
    EXPECT_EQ (location.name, "untouched");
    EXPECT_EQ (location.scope, static_cast<dock::PluginScope> (7));
}

// The plist's identifier and version win over the module's. The name comes from the module when it
// has a name member, even an all-blank one, and otherwise from the folder name. A missing plist
// version falls back to the module's version. An identifier is made from the module only when the
// vendor matches the maker's exactly, blanks included, and the name is not all blanks.
TEST (PluginScan, PlistWinsOverModuleInfoAndNamesComeFromModuleInfo)
{
    struct Case
    {
        const char* what;
        juce::String plist;
        juce::String moduleInfo;
        juce::String bundleId;
        const char* name;
        const char* version;
    };
    const Case cases[] = {
        { "both files", plistWith ("com.other.id", "3.0"), moduleInfoWith ("Zirplon", "2.0", "VANTO", "C"),
          "com.other.id", "Zirplon", "3.0" },
        { "plist without version", plistDocument ("<key>CFBundleIdentifier</key><string>com.a</string>"),
          moduleInfoWith ("Zirplon", "2.0", "VANTO", "C"), "com.a", "Zirplon", "2.0" },
        { "module without name", plistWith ("com.a", "1.0"), R"({"Version": "2.0"})", "com.a", "Folder Name", "1.0" },
        { "module not ok still gives the version", plistWith ("com.a", ""), R"({"Classes": [{"CID": "C"}]})",
          "com.a", "Folder Name", "" },
        { "maker's module without name gives no identifier", "", R"({"Version": "2.0", "Factory Info": {"Vendor": "VANTO"}, "Classes": [{"CID": "C"}]})",
          "", "Folder Name", "2.0" },
        { "maker's module with blank name gives no identifier", "", moduleInfoWith ("   ", "2.0", "VANTO", "C"),
          "", "   ", "2.0" },
        { "only a plist", plistWith ("com.a", "1.0"), "", "com.a", "Folder Name", "1.0" },
        { "maker's name with blanks around it", "", moduleInfoWith (" Bromvex 2 ", "2.0", "VANTO", ""),
          prefix + "bromvex2", " Bromvex 2 ", "2.0" },
        { "maker's vendor with blanks is not the maker", plistWith ("", "1.0"), moduleInfoWith ("Bromvex 2", "2.0", " VANTO", "C"),
          "", "Bromvex 2", "1.0" },
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        // Each case has its own TempFolder, so every bundle can use the same folder name, and the
        // name fallback always reads "Folder Name".
        const auto bundle = makeBundle (temp.folder, "Folder Name.vst3", c.plist, c.moduleInfo);
        dock::PluginLocation location;
        ASSERT_TRUE (dock::readPluginBundle (bundle, dock::PluginFormat::vst3, dock::PluginScope::system, location)) << c.what;
        EXPECT_EQ (location.bundleId, c.bundleId) << c.what;
        EXPECT_EQ (location.name, c.name) << c.what;
        EXPECT_EQ (location.version, c.version) << c.what;
    }
}

// Blanks at the ends are trimmed, including the tab in the second example, and the spaces inside
// are dropped; a tab inside the name is kept. The rest is lower-cased and the prefix added, so "
// Bromvex  Lite \t" becomes the prefix plus "bromvexlite". A name that is empty or all blanks
// gives an empty identifier rather than the bare prefix.
TEST (PluginScan, MakeBundleIdCompactsAndLowerCasesTheName)
{
    EXPECT_EQ (dock::makeBundleId ("Bromvex 2"), prefix + "bromvex2");
    EXPECT_EQ (dock::makeBundleId ("  Bromvex  Lite \t"), prefix + "bromvexlite");
    EXPECT_EQ (dock::makeBundleId ("Zir\tPlon"), prefix + "zir\tplon"); // only blanks are removed
    EXPECT_EQ (dock::makeBundleId ("BROMVEX Lite"), prefix + "bromvexlite");
    EXPECT_EQ (dock::makeBundleId ("   "), "");
    EXPECT_EQ (dock::makeBundleId (""), "");
}

// ---------------------------------------------------------------------------------------------
// Scanning folders

TEST (PluginScan, MissingFoldersGiveNothing)
{
    // A folder that does not exist and a path that is a plain file both give nothing.
    TempFolder temp;
    writeFile (temp / "file-not-folder", "x");
    EXPECT_TRUE (dock::scanPluginFolders ({ { temp / "missing", dock::PluginFormat::vst3, dock::PluginScope::system }, { temp / "file-not-folder", dock::PluginFormat::vst3, dock::PluginScope::user } }, {}).empty());
    // An empty list of folders gives no groups, even with a non-empty wanted list.
    EXPECT_TRUE (dock::scanInstalledPlugins ({}, dock::knownBundleIds()).empty());
}

// Only folders directly inside the scanned folder whose names end in the format's extension count.
// Hidden names count too; plain files, names that merely contain the extension, and bundles one
// level down do not. Deeper.vst3 does match, but it has no files of its own, so the bundle reader
// turns it down.
TEST (PluginScan, OnlyBundleFoldersDirectlyInsideMatchingThePatternAreFound)
{
    TempFolder temp;
    const auto vst3 = temp / "VST3";
    const auto plist = plistWith (prefix + "zirplon", "1.0");
    makeBundle (vst3, "Zirplon.vst3", plist, {});
    makeBundle (vst3, ".Hidden.vst3", plist, {});
    makeBundle (vst3, "Upper.VST3", plist, {});
    makeBundle (vst3, "Zirplon.component", plist, {});
    makeBundle (vst3, "Zirplon.vst3.bak", plist, {});
    makeBundle (vst3.getChildFile ("Sub"), "Nested.vst3", plist, {});
    makeBundle (vst3.getChildFile ("Deeper.vst3"), "Inner.vst3", plist, {}); // Deeper.vst3 itself has no files
    writeFile (vst3.getChildFile ("File.vst3"), plist);

    auto names = pathsOf (dock::scanPluginFolders ({ { vst3, dock::PluginFormat::vst3, dock::PluginScope::system } }, {}));
    names.sort (false);
    // JUCE's directory listing matches the pattern without regard to case here, as on Windows.
    EXPECT_EQ (names, juce::StringArray (".Hidden.vst3", "Upper.VST3", "Zirplon.vst3"));

    // The AudioUnit format looks for ".component" folders in the same place.
    names = pathsOf (dock::scanPluginFolders ({ { vst3, dock::PluginFormat::audioUnit, dock::PluginScope::system } }, {}));
    EXPECT_EQ (names, juce::StringArray ("Zirplon.component"));
    // Any format value other than VST3 falls through to the AudioUnit extension.
    names = pathsOf (dock::scanPluginFolders ({ { vst3, static_cast<dock::PluginFormat> (5), dock::PluginScope::system } }, {}));
    EXPECT_EQ (names, juce::StringArray ("Zirplon.component")) << "any other format scans for AU bundles";
}

// Only the link to a real bundle is found, and it is reported under the link's own path and name.
// Links to a plain file, to nothing, and to themselves are passed over without an error.
TEST (PluginScan, SymbolicLinksToBundlesAreFoundByTheirLinkPath)
{
    TempFolder temp;
    const auto vst3 = temp / "VST3";
    vst3.createDirectory();
    const auto target = makeBundle (temp / "elsewhere", "Target.vst3", plistWith (prefix + "zirplon", "1.0"), {});
    writeFile (temp / "elsewhere/plain-file", "x");

    ASSERT_TRUE (target.createSymbolicLink (vst3.getChildFile ("Linked.vst3"), false));
    ASSERT_TRUE ((temp / "elsewhere/plain-file").createSymbolicLink (vst3.getChildFile ("ToFile.vst3"), false));
    // A link to a path that does not exist.
    ASSERT_TRUE ((temp / "nowhere").createSymbolicLink (vst3.getChildFile ("Dangling.vst3"), false));
    // A link that points to itself, so following it can never reach a folder.
    ASSERT_TRUE (vst3.getChildFile ("Loop.vst3").createSymbolicLink (vst3.getChildFile ("Loop.vst3"), false));

    const auto found = dock::scanPluginFolders ({ { vst3, dock::PluginFormat::vst3, dock::PluginScope::user } }, {});
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].path, vst3.getChildFile ("Linked.vst3"));
    EXPECT_TRUE (found[0].path.isSymbolicLink());
    EXPECT_EQ (found[0].name, "Linked");
}

// An empty wanted list keeps every identifier that starts with the maker's prefix, matched with
// case, so an upper-case prefix or another maker's prefix is left out. A non-empty list keeps only
// exact matches, letter case and blanks included.
TEST (PluginScan, WantedIdentifiersSelectExactlyOrByTheMakersPrefix)
{
    TempFolder temp;
    const auto vst3 = temp / "VST3";
    makeBundle (vst3, "A.vst3", plistWith (prefix + "zirplon", "1.0"), {});
    makeBundle (vst3, "B.vst3", plistWith (prefix + "Zirplon", "1.0"), {});
    makeBundle (vst3, "C.vst3", plistWith (prefix + "other", "1.0"), {});
    makeBundle (vst3, "D.vst3", plistWith ("com.someone.zirplon", "1.0"), {});
    makeBundle (vst3, "E.vst3", plistWith (prefix.toUpperCase() + "zirplon", "1.0"), {});
    const std::vector<dock::PluginFolder> folders { { vst3, dock::PluginFormat::vst3, dock::PluginScope::system } };

    auto names = pathsOf (dock::scanPluginFolders (folders, {}));
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("A.vst3", "B.vst3", "C.vst3"));

    EXPECT_EQ (pathsOf (dock::scanPluginFolders (folders, juce::StringArray (prefix + "zirplon"))), juce::StringArray ("A.vst3"));
    // A trailing blank in the wanted identifier matches nothing.
    EXPECT_TRUE (dock::scanPluginFolders (folders, juce::StringArray (prefix + "zirplon ")).empty());
    // The known-product list holds the first bundle's identifier but not the other prefixed ones,
    // so only A is kept.
    EXPECT_EQ (pathsOf (dock::scanPluginFolders (folders, dock::knownBundleIds())), juce::StringArray ("A.vst3"));
}

// A full scan over good, broken and module-only bundles must leave every file's size and
// modification time as they were.
TEST (PluginScan, ScanningWritesNothing)
{
    TempFolder temp;
    const auto vst3 = temp / "VST3";
    makeBundle (vst3, "A.vst3", plistWith (prefix + "zirplon", "1.0"), moduleInfoWith ("Zirplon", "1.0", "VANTO", "C"));
    makeBundle (vst3, "B.vst3", "<broken", "{broken");
    makeBundle (vst3, "C.vst3", {}, moduleInfoWith ("Bromvex 2", "2.0", "VANTO", ""));
    const auto before = treeOf (temp.folder);

    // The second entry scans the same folder for AudioUnit bundles and finds none. The two groups
    // come from A's plist identifier and from the identifier C's module makes.
    EXPECT_EQ (dock::scanInstalledPlugins ({ { vst3, dock::PluginFormat::vst3, dock::PluginScope::system }, { vst3, dock::PluginFormat::audioUnit, dock::PluginScope::user } }, dock::knownBundleIds()).size(), 2u);
    EXPECT_EQ (treeOf (temp.folder), before);
}

// Four threads scan the same ten bundles at once, and each must see all ten copies in the single
// group they share.
TEST (PluginScan, ConcurrentScansAgree)
{
    TempFolder temp;
    const auto vst3 = temp / "VST3";
    for (int i = 0; i < 10; ++i)
        makeBundle (vst3, "P" + juce::String (i) + ".vst3", plistWith (prefix + "zirplon", juce::String (i)), {});
    const std::vector<dock::PluginFolder> folders { { vst3, dock::PluginFormat::vst3, dock::PluginScope::system } };

    size_t counts[4] {};
    std::vector<std::thread> threads;
    for (auto& count : counts)
        threads.emplace_back ([&] { count = dock::scanInstalledPlugins (folders, {}).at (0).locations.size(); });
    for (auto& t : threads)
        t.join();
    for (auto count : counts)
        EXPECT_EQ (count, 10u);
}

// ---------------------------------------------------------------------------------------------
// Grouping and group rules

TEST (PluginScan, GroupsStandInFirstSeenOrderWithTheFirstCopysName)
{
    // Groups follow the order in which identifiers are first met across the folders in list order,
    // and a group's name is its first copy's name. Copies keep their own names, paths and scopes,
    // and an identifier from another maker is left out by the wanted list.
    TempFolder temp;
    const auto system = temp / "system", user = temp / "user";
    makeBundle (system, "Zirplon.vst3", plistWith (prefix + "zirplon", "1.0"), moduleInfoWith ("Zirplon", "", "", ""));
    makeBundle (user, "Bromvex.vst3", plistWith (prefix + "bromvex2", "2.0"), moduleInfoWith ("Bromvex 2", "", "", ""));
    makeBundle (user, "Zirplon Copy.vst3", plistWith (prefix + "zirplon", "1.1"), moduleInfoWith ("Zirplon (user)", "", "", ""));
    makeBundle (user, "Stranger.vst3", plistWith ("com.someone.else", "1.0"), {});

    // The system folder comes first in the list, so its copy of the shared identifier is the
    // group's first location.
    const auto groups = dock::scanInstalledPlugins ({ { system, dock::PluginFormat::vst3, dock::PluginScope::system }, { user, dock::PluginFormat::vst3, dock::PluginScope::user } },
                                                    dock::knownBundleIds());
    ASSERT_EQ (groups.size(), 2u);
    EXPECT_EQ (groups[0].bundleId, prefix + "zirplon");
    EXPECT_EQ (groups[0].name, "Zirplon");
    ASSERT_EQ (groups[0].locations.size(), 2u);
    EXPECT_EQ (groups[0].locations[0].scope, dock::PluginScope::system);
    EXPECT_EQ (groups[0].locations[1].scope, dock::PluginScope::user);
    EXPECT_EQ (groups[0].locations[1].name, "Zirplon (user)");
    EXPECT_EQ (groups[0].locations[1].path, user.getChildFile ("Zirplon Copy.vst3"));
    EXPECT_EQ (groups[1].bundleId, prefix + "bromvex2");
    EXPECT_EQ (groups[1].name, "Bromvex 2");
    EXPECT_EQ (groups[1].locations.size(), 1u);
}

namespace
{
// Builds a group in which only each copy's format and version are set, in the given order; every
// other field keeps its default.
dock::PluginGroup groupOf (std::initializer_list<std::pair<dock::PluginFormat, const char*>> copies)
{
    dock::PluginGroup group;
    group.bundleId = prefix + "zirplon";
    for (auto& [format, version] : copies)
    {
        dock::PluginLocation location;
        location.format = format;
        location.version = version;
        group.locations.push_back (location);
    }
    return group;
}
} // namespace

// The cases fix four rules. A duplicate is two copies in the same format. A conflict is two copies
// in one format whose version texts differ, so "1.0" and "1.0.0" conflict. The highest version
// compares part by part as numbers, with a pre-release below its release and the first copy kept
// on a tie. The update version is the lowest of the VST3 and AU highest versions; copies without a
// version are skipped, a tie keeps the VST3 text, and a group with no copy in either format gives
// "".
TEST (PluginScan, GroupRules)
{
    struct Case
    {
        const char* what;
        dock::PluginGroup group;
        bool duplicate;
        bool conflict;
        const char* highest;
        const char* forUpdate;
    };
    const auto vst3 = dock::PluginFormat::vst3, au = dock::PluginFormat::audioUnit;
    // A format value that is neither VST3 nor AU, to show how the rules treat unknown formats.
    const auto other = static_cast<dock::PluginFormat> (5); // no format the platform names
    const Case cases[] = {
        { "1.0 and 1.0.0 in one format", groupOf ({ { vst3, "1.0" }, { vst3, "1.0.0" } }), true, true, "1.0", "1.0" },
        { "VST3 1.2 and AU 1.0", groupOf ({ { vst3, "1.2" }, { au, "1.0" } }), false, false, "1.2", "1.0" },
        { "one copy", groupOf ({ { vst3, "2.0" } }), false, false, "2.0", "2.0" },
        { "no copies", groupOf ({}), false, false, "", "" },
        { "same version twice", groupOf ({ { vst3, "1.0" }, { vst3, "1.0" } }), true, false, "1.0", "1.0" },
        { "1.9 then 1.10", groupOf ({ { vst3, "1.9" }, { vst3, "1.10" } }), true, true, "1.10", "1.10" },
        { "beta below release", groupOf ({ { vst3, "2.0" }, { vst3, "2.0-beta" } }), true, true, "2.0", "2.0" },
        { "a copy without version", groupOf ({ { vst3, "" }, { vst3, "1.0" } }), true, true, "1.0", "1.0" },
        { "AU only", groupOf ({ { au, "1.0" }, { au, "1.1" } }), true, true, "1.1", "1.1" },
        { "AU without version passed over", groupOf ({ { vst3, "1.5" }, { au, "" } }), false, false, "1.5", "1.5" },
        { "lowest per-format highest", groupOf ({ { vst3, "1.0" }, { vst3, "3.0" }, { au, "2.0" } }), true, true, "3.0", "2.0" },
        { "tie keeps the VST3 text", groupOf ({ { au, "1.0.0" }, { vst3, "1.0" } }), false, false, "1.0.0", "1.0" },
        { "other format codes only count for the first two rules", groupOf ({ { other, "9.0" }, { other, "8.0" } }), true, true, "9.0", "" },
        { "conflict among three copies", groupOf ({ { vst3, "1.0" }, { au, "1.0" }, { au, "1.1" } }), true, true, "1.1", "1.0" },
    };

    // All four rules run on every case, so each case fixes all four answers at once.
    for (const auto& c : cases)
    {
        EXPECT_EQ (dock::hasDuplicateFormat (c.group), c.duplicate) << c.what;
        EXPECT_EQ (dock::hasVersionConflict (c.group), c.conflict) << c.what;
        EXPECT_EQ (dock::highestInstalledVersion (c.group), c.highest) << c.what;
        EXPECT_EQ (dock::installedVersionForUpdate (c.group), c.forUpdate) << c.what;
    }
}

// The same rules on copies read from disk: the plist reader trims the second copy's version to
// "1.0.0".
TEST (PluginScan, GroupRulesOnScannedCopies)
{
    TempFolder temp;
    const auto system = temp / "system", user = temp / "user";
    makeBundle (system, "Zirplon.vst3", plistWith (prefix + "zirplon", "1.0"), {});
    // Same folder name as the first bundle, but in another folder, so both are found and join one
    // group.
    makeBundle (user, "Zirplon.vst3", plistWith (prefix + "zirplon", " 1.0.0 "), {});

    const auto groups = dock::scanInstalledPlugins ({ { system, dock::PluginFormat::vst3, dock::PluginScope::system }, { user, dock::PluginFormat::vst3, dock::PluginScope::user } }, dock::knownBundleIds());
    ASSERT_EQ (groups.size(), 1u);
    EXPECT_TRUE (dock::hasDuplicateFormat (groups[0]));
    EXPECT_TRUE (dock::hasVersionConflict (groups[0]));
    // "1.0" and "1.0.0" tie as numbers, so the first copy's text is kept, while the different
    // texts still count as a conflict.
    EXPECT_EQ (dock::highestInstalledVersion (groups[0]), "1.0");
    EXPECT_EQ (dock::installedVersionForUpdate (groups[0]), "1.0");
    EXPECT_EQ (groups[0].locations[1].version, "1.0.0");
}
