/*
 * Exercises the store of dismissed notice ids, which is a file path plus an in-memory list:
 * loadDismissedNotices replaces the list from the file, and recordDismissedNotice adds to it and
 * writes it back. The tests pin the exact CRLF, indented JSON layout, a cap of 100 ids with
 * repeats moved to the end, and exact string comparison. They also cover lenient loading that
 * keeps only non-empty scalar values, byte order marks, size and nesting limits, and writes to
 * missing or blocked folders. storeIn points a default store at a temporary folder, so no test
 * touches the real data directory.
 */
#include "services/DataDirectory.h"
#include "services/DismissedNoticeStore.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Builds the string from UTF-8 bytes so that multi-byte characters in test literals are decoded as
// UTF-8.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Returns the raw bytes, so layout checks see line endings and escapes exactly; an empty or
// missing file gives an empty string.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

dock::DismissedNoticeStore storeIn (const testenv::TempFolder& temp)
{
    dock::DismissedNoticeStore store;
    // Redirects the default file into the temporary folder and leaves the real data folder alone.
    store.file = temp / "dismissed-notices.json";
    return store;
}

TEST (DismissedNoticeStore, FileLiesInTheDataFolderAndIsNotCreated)
{
    const auto file = dock::getDismissedNoticesFile();
    EXPECT_EQ (file, dock::getDataDirectory().getChildFile ("dismissed-notices.json"));
    // Asking for the path creates the data folder but not the file itself.
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (dock::DismissedNoticeStore().file, file);
}

TEST (DismissedNoticeStore, WritesTheExactMultiLineLayout)
{
    testenv::TempFolder temp;
    auto store = storeIn (temp);

    dock::recordDismissedNotice (store, "spring-sale");
    // Lines end in CRLF, entries are indented four spaces, and nothing follows the closing brace.
    EXPECT_EQ (bytesOf (store.file), "{\r\n  \"dismissed\": [\r\n    \"spring-sale\"\r\n  ]\r\n}");

    dock::recordDismissedNotice (store, "summer");
    dock::recordDismissedNotice (store, utf8 ("gr\xc3\xbc\xc3\x9f" "e"));
    EXPECT_EQ (bytesOf (store.file),
               "{\r\n"
               "  \"dismissed\": [\r\n"
               "    \"spring-sale\",\r\n"
               "    \"summer\",\r\n"
               "    \"gr\\u00fc\\u00dfe\"\r\n"
               "  ]\r\n"
               "}");

    // The text a reader sees is the same ids, and nothing else is left in the folder.
    dock::DismissedNoticeStore reread = storeIn (temp);
    dock::loadDismissedNotices (reread);
    EXPECT_EQ (reread.ids, store.ids);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // The first count skips hidden files and the second includes them, so a hidden temporary file
    // left by the write would also fail the test.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file left";
}

TEST (DismissedNoticeStore, KeepsTheHundredNewestAndMovesRepeatsToTheEnd)
{
    testenv::TempFolder temp;
    auto store = storeIn (temp);

    // There are 101 distinct ids: n0 is the oldest and is dropped, leaving n1 at the front and
    // n100 at index 99.
    for (int i = 0; i < 101; ++i)
        dock::recordDismissedNotice (store, "n" + juce::String (i));

    ASSERT_EQ (store.ids.size(), 100);
    EXPECT_EQ (store.ids[0], "n1");
    EXPECT_EQ (store.ids[99], "n100");

    auto reread = storeIn (temp);
    dock::loadDismissedNotices (reread);
    EXPECT_EQ (reread.ids, store.ids);

    // Recording an id already present removes it from index 49 and appends it, so the later ids
    // shift down one and the length stays 100.
    dock::recordDismissedNotice (store, "n50");
    ASSERT_EQ (store.ids.size(), 100);
    EXPECT_EQ (store.ids.indexOf ("n50"), 99);
    EXPECT_EQ (store.ids[49], "n51");
    EXPECT_EQ (store.ids[0], "n1") << "a repeat pushes nothing out";

    dock::loadDismissedNotices (reread);
    EXPECT_EQ (reread.ids, store.ids);
}

TEST (DismissedNoticeStore, EmptyIdChangesNothing)
{
    testenv::TempFolder temp;
    auto store = storeIn (temp);
    // An empty id neither changes the list nor writes the file, even while no file exists yet.
    dock::recordDismissedNotice (store, "");
    EXPECT_TRUE (store.ids.isEmpty());
    EXPECT_FALSE (store.file.exists());

    dock::recordDismissedNotice (store, "a");
    const auto before = bytesOf (store.file);
    dock::recordDismissedNotice (store, "");
    EXPECT_EQ (store.ids, juce::StringArray ("a"));
    EXPECT_EQ (bytesOf (store.file), before);
}

TEST (DismissedNoticeStore, IdsCompareExactly)
{
    testenv::TempFolder temp;
    auto store = storeIn (temp);
    // Ids differing only in case or a trailing space count as distinct, and the second "Sale"
    // moves the first one to the end.
    for (const auto* id : { "Sale", "sale", "sale ", "Sale" })
        dock::recordDismissedNotice (store, id);
    EXPECT_EQ (store.ids, juce::StringArray ({ "sale", "sale ", "Sale" }));
}

TEST (DismissedNoticeStore, LoadKeepsNonEmptyTextsOnceInFileOrder)
{
    struct Case
    {
        const char* text;
        juce::StringArray ids;
    };
    // Numbers are kept as their text and true as "1". Null, objects, nested arrays, empty strings
    // and repeats are dropped. Any text that is not valid JSON, or not an object with an array
    // under the exact key "dismissed", loads as empty.
    const Case cases[] = {
        { R"({"dismissed": ["a", "", "a", 5]})", { "a", "5" } },
        { R"({"dismissed": ["b", null, "a", "b", true, 2.5, {"x": 1}, ["c"]]})", { "b", "a", "1", "2.5" } },
        { R"({"dismissed": ["z", "y"], "other": 1})", { "z", "y" } },
        { "{\r\n  \"dismissed\": [\r\n    \"x\"\r\n  ]\r\n}", { "x" } },
        { R"({"dismissed": []})", {} },
        { R"({"dismissed": "a"})", {} },
        { R"({"dismissed": {"0": "a"}})", {} },
        { R"({"Dismissed": ["a"]})", {} },
        { R"(["a"])", {} },
        { R"({"dismissed": ["a")", {} },
        { R"({"dismissed": ["a"], "x": -})", {} },
        { "", {} },
        { "garbage", {} },
    };

    for (const auto& c : cases)
    {
        testenv::TempFolder temp;
        auto store = storeIn (temp);
        ASSERT_TRUE (store.file.replaceWithText (c.text));
        // The stale id shows that a load replaces the list rather than merging into it.
        store.ids = { "stale" };
        dock::loadDismissedNotices (store);
        EXPECT_EQ (store.ids, c.ids) << c.text;
    }
}

TEST (DismissedNoticeStore, LoadHonoursAByteOrderMark)
{
    testenv::TempFolder temp;
    auto store = storeIn (temp);

    // The third argument writes a byte order mark; with the second argument also true, the text is
    // written as UTF-16, and the loader must read both forms.
    ASSERT_TRUE (store.file.replaceWithText (R"({"dismissed": ["a", "b"]})", false, true)); // UTF-8 mark
    dock::loadDismissedNotices (store);
    EXPECT_EQ (store.ids, juce::StringArray ({ "a", "b" }));

    ASSERT_TRUE (store.file.replaceWithText (utf8 ("{\"dismissed\": [\"\xc3\xa9t\xc3\xa9\"]}"), true, true)); // UTF-16
    dock::loadDismissedNotices (store);
    EXPECT_EQ (store.ids, juce::StringArray (utf8 ("\xc3\xa9t\xc3\xa9")));
}

TEST (DismissedNoticeStore, IdsBeyondTheBasicPlaneComeBackUnchanged)
{
    testenv::TempFolder temp;
    auto store = storeIn (temp);
    const auto id = utf8 ("\xf0\xa0\x80\x80");
    // Writing and reloading must round-trip a character that needs two UTF-16 units, and keep its
    // place before "plain".
    dock::recordDismissedNotice (store, id);
    dock::recordDismissedNotice (store, "plain");

    auto reloaded = storeIn (temp);
    dock::loadDismissedNotices (reloaded);
    EXPECT_EQ (reloaded.ids.joinIntoString ("|"), id + "|plain");
}

TEST (DismissedNoticeStore, FileHoldingOnlyAByteOrderMarkLoadsEmpty)
{
    testenv::TempFolder temp;
    auto store = storeIn (temp);
    // These three bytes form only a UTF-8 byte order mark, with no JSON after it.
    ASSERT_TRUE (store.file.replaceWithData ("\xef\xbb\xbf", 3));
    dock::loadDismissedNotices (store);
    EXPECT_TRUE (store.ids.isEmpty());
}

TEST (DismissedNoticeStore, MissingFolderOrOversizedFileLoadsEmpty)
{
    testenv::TempFolder temp;

    auto missing = storeIn (temp);
    missing.ids = { "stale" };
    dock::loadDismissedNotices (missing);
    EXPECT_TRUE (missing.ids.isEmpty());

    auto folder = storeIn (temp);
    ASSERT_TRUE (folder.file.createDirectory());
    folder.ids = { "stale" };
    dock::loadDismissedNotices (folder);
    EXPECT_TRUE (folder.ids.isEmpty());

    // A default juce::File has no path, and loading from it still clears the list.
    dock::DismissedNoticeStore noPath;
    noPath.file = juce::File();
    noPath.ids = { "stale" };
    dock::loadDismissedNotices (noPath);
    EXPECT_TRUE (noPath.ids.isEmpty());

    testenv::TempFolder other;
    auto huge = storeIn (other);
    // About two megabytes of padding around an otherwise valid document makes the file oversized,
    // so nothing is kept.
    ASSERT_TRUE (huge.file.replaceWithText (R"({"dismissed": ["a"], "pad": ")" + juce::String::repeatedString ("x", 2 * 1024 * 1024) + "\"}"));
    dock::loadDismissedNotices (huge);
    EXPECT_TRUE (huge.ids.isEmpty());

    auto deep = storeIn (temp);
    deep.file = temp / "deep.json";
    // There are 200000 unclosed brackets, and this nesting must still load as an empty list
    // without failing.
    ASSERT_TRUE (deep.file.replaceWithText (juce::String::repeatedString ("[", 200000)));
    dock::loadDismissedNotices (deep);
    EXPECT_TRUE (deep.ids.isEmpty());
}

TEST (DismissedNoticeStore, CreatesAMissingFolderWhenWriting)
{
    testenv::TempFolder temp;
    dock::DismissedNoticeStore store;
    // Two missing folder levels are created before the file is written.
    store.file = temp.folder.getChildFile ("a/b/dismissed-notices.json");
    dock::recordDismissedNotice (store, "n");
    EXPECT_EQ (bytesOf (store.file), "{\r\n  \"dismissed\": [\r\n    \"n\"\r\n  ]\r\n}");
}

TEST (DismissedNoticeStore, FailedWriteKeepsTheListAndTheNextWriteStoresIt)
{
    testenv::TempFolder temp;
    const auto blocker = temp / "not-a-folder";
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    dock::DismissedNoticeStore store;
    // The parent path is a regular file, so every write fails; the ids are still kept in memory,
    // and the blocking file is unchanged.
    store.file = blocker.getChildFile ("dismissed-notices.json");
    dock::recordDismissedNotice (store, "a");
    dock::recordDismissedNotice (store, "b");
    EXPECT_EQ (store.ids, juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (blocker.loadFileAsString(), "x");

    // Once the path is writable, the next record stores the whole list, including the ids whose
    // writes failed.
    store.file = temp / "dismissed-notices.json";
    dock::recordDismissedNotice (store, "c");
    auto reread = storeIn (temp);
    dock::loadDismissedNotices (reread);
    EXPECT_EQ (reread.ids, juce::StringArray ({ "a", "b", "c" }));
}

TEST (DismissedNoticeStore, AFolderInTheFilesPlaceIsLeftAlone)
{
    testenv::TempFolder temp;
    auto store = storeIn (temp);
    // A directory holding a file occupies the store's path. Recording keeps the id in memory but
    // neither replaces nor empties the directory, and leaves no temporary file beside it.
    ASSERT_TRUE (store.file.createDirectory());
    ASSERT_TRUE (store.file.getChildFile ("keep").replaceWithText ("k"));

    dock::recordDismissedNotice (store, "a");
    EXPECT_EQ (store.ids, juce::StringArray ("a"));
    EXPECT_TRUE (store.file.isDirectory());
    EXPECT_EQ (store.file.getChildFile ("keep").loadFileAsString(), "k");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file left";
}
} // namespace
