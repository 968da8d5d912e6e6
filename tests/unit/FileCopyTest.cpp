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
