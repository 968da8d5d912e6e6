#include "platform/FileCopy.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::TempFolder;

namespace
{
bool copy (const juce::File& from, const juce::File& to)
{
    return platform::copyFile (from.getFullPathName().toStdString(), to.getFullPathName().toStdString());
}

bool replace (const juce::File& replacement, const juce::File& destination)
{
    return platform::replaceFile (replacement.getFullPathName().toStdString(), destination.getFullPathName().toStdString());
}
} // namespace

TEST (FileCopy, CopiesEveryByteIntoANewFile)
{
    TempFolder temp;
    for (int size : { 0, 1, 8191, 3 * 1048576 + 17 })
    {
        juce::MemoryBlock bytes ((size_t) size);
        for (int i = 0; i < size; ++i)
            static_cast<char*> (bytes.getData())[i] = (char) (i * 131 + 7);
        const auto from = temp / ("from-" + juce::String (size));
        const auto to = temp / ("to-" + juce::String (size));
        ASSERT_TRUE (size == 0 ? from.create().wasOk() : from.replaceWithData (bytes.getData(), bytes.getSize()));

        EXPECT_TRUE (copy (from, to)) << size;
        juce::MemoryBlock copied;
        EXPECT_TRUE (to.loadFileAsData (copied));
        EXPECT_EQ (copied, bytes) << size;
    }
}

TEST (FileCopy, RefusesWithoutLeavingAnythingBehind)
{
    TempFolder temp;
    (temp / "source").replaceWithText ("source");
    (temp / "existing").replaceWithText ("kept");
    (temp / "folder").createDirectory();

    EXPECT_FALSE (copy (temp / "source", temp / "existing"));
    EXPECT_EQ ((temp / "existing").loadFileAsString(), "kept");
    EXPECT_FALSE (copy (temp / "missing", temp / "out1"));
    EXPECT_FALSE ((temp / "out1").exists());
    EXPECT_FALSE (copy (temp / "folder", temp / "out2"));
    EXPECT_FALSE ((temp / "out2").exists());
    EXPECT_FALSE (copy (temp / "source", temp / "no-such-folder/out3"));
}

TEST (FileCopy, ReplacementTakesTheNameInOneStep)
{
    TempFolder temp;
    (temp / "new").replaceWithText ("new");
    (temp / "old").replaceWithText ("old");

    ASSERT_TRUE (replace (temp / "new", temp / "old"));
    EXPECT_EQ ((temp / "old").loadFileAsString(), "new");
    EXPECT_FALSE ((temp / "new").exists());

    // A missing destination is simply made.
    (temp / "second").replaceWithText ("second");
    ASSERT_TRUE (replace (temp / "second", temp / "fresh"));
    EXPECT_EQ ((temp / "fresh").loadFileAsString(), "second");
    EXPECT_FALSE ((temp / "second").exists());

    // A folder of that name is never replaced, and both stay as they were.
    (temp / "third").replaceWithText ("third");
    (temp / "folder/inside.txt").create();
    EXPECT_FALSE (replace (temp / "third", temp / "folder"));
    EXPECT_EQ ((temp / "third").loadFileAsString(), "third");
    EXPECT_TRUE ((temp / "folder/inside.txt").existsAsFile());
    EXPECT_FALSE (replace (temp / "missing", temp / "old"));
    EXPECT_EQ ((temp / "old").loadFileAsString(), "new");
}

TEST (FileCopy, NewFileHoldsExactlyTheBytes)
{
    TempFolder temp;
    for (int size : { 0, 1, 3 * 1048576 + 17 })
    {
        juce::MemoryBlock bytes ((size_t) size);
        for (int i = 0; i < size; ++i)
            static_cast<char*> (bytes.getData())[i] = (char) (i * 131 + 7);
        const auto file = temp / ("new-" + juce::String (size));

        EXPECT_TRUE (platform::writeNewFile (file.getFullPathName().toStdString(), bytes.getData(), bytes.getSize())) << size;
        juce::MemoryBlock written;
        EXPECT_TRUE (size == 0 ? file.existsAsFile() : file.loadFileAsData (written));
        EXPECT_EQ (written, bytes) << size;
    }
}

TEST (FileCopy, NewFileIsRefusedWithoutLeavingAnythingBehind)
{
    TempFolder temp;
    (temp / "existing").replaceWithText ("kept");
    (temp / "folder").createDirectory();
    const auto write = [] (const juce::File& file) { return platform::writeNewFile (file.getFullPathName().toStdString(), "new", 3); };

    EXPECT_FALSE (write (temp / "existing"));
    EXPECT_EQ ((temp / "existing").loadFileAsString(), "kept");
    EXPECT_FALSE (write (temp / "folder"));
    EXPECT_TRUE ((temp / "folder").isDirectory());
    EXPECT_FALSE (write (temp / "no-such-folder/new"));
    EXPECT_FALSE ((temp / "no-such-folder").exists());
}
