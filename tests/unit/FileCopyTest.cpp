/*
 * Tests the platform file helpers. copyFile and linkOrCopyFile make a new file from an existing
 * one, replaceFile and renameFile move a file onto a name, and writeNewFile creates a file from a
 * buffer. Each pair runs through the same tables, so both must succeed on the same inputs and
 * refuse the same ones without changing existing files or leaving output behind. Outside Windows,
 * a link test checks that linkOrCopyFile shares the bytes within one file system and copies them
 * across file systems.
 */
#include "platform/FileCopy.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#ifndef _WIN32
 #include <sys/stat.h>
#endif

using testenv::TempFolder;

namespace
{
using FileStep = bool (*) (const std::string&, const std::string&);

// Passes the full paths as std::string, the form the helpers take, and returns their success flag.
bool run (FileStep step, const juce::File& from, const juce::File& to)
{
    return step (from.getFullPathName().toStdString(), to.getFullPathName().toStdString());
}

// The two ways of making a new file from another one, and the two of giving a file another's name,
// behave alike wherever they succeed or fail.
const std::pair<const char*, FileStep> newFileSteps[] = { { "copyFile", platform::copyFile },
                                                          { "linkOrCopyFile", platform::linkOrCopyFile } };
const std::pair<const char*, FileStep> renameSteps[] = { { "replaceFile", platform::replaceFile },
                                                         { "renameFile", platform::renameFile } };

juce::MemoryBlock patterned (int size)
{
    juce::MemoryBlock bytes ((size_t) size);
    for (int i = 0; i < size; ++i)
        static_cast<char*> (bytes.getData())[i] = (char) (i * 131 + 7);
    return bytes;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (FileCopy, CopiesEveryByteIntoANewFile)
{
    TempFolder temp;
    for (const auto& [name, step] : newFileSteps)
    {
        // The sizes are an empty file, one byte, one byte short of 8192, and about three megabytes
        // that is not a multiple of a power-of-two block.
        for (int size : { 0, 1, 8191, 3 * 1048576 + 17 })
        {
            const auto bytes = patterned (size);
            const auto from = temp / (juce::String (name) + "-from-" + juce::String (size));
            const auto to = temp / (juce::String (name) + "-to-" + juce::String (size));
            // The zero-size source is made with create, giving an existing empty file.
            ASSERT_TRUE (size == 0 ? from.create().wasOk() : from.replaceWithData (bytes.getData(), bytes.getSize()));

            EXPECT_TRUE (run (step, from, to)) << name << " " << size;
            EXPECT_EQ (contentOf (to), bytes) << name << " " << size;
            EXPECT_EQ (contentOf (from), bytes) << name << " " << size;
        }
    }
}

TEST (FileCopy, RefusesWithoutLeavingAnythingBehind)
{
    TempFolder temp;
    (temp / "source").replaceWithText ("source");
    (temp / "existing").replaceWithText ("kept");
    (temp / "folder").createDirectory();

    for (const auto& [name, step] : newFileSteps)
    {
        // There are four refusals: an existing destination, a missing source, a folder as source,
        // and a destination inside a folder that does not exist. None of them creates or changes a
        // file.
        EXPECT_FALSE (run (step, temp / "source", temp / "existing")) << name;
        EXPECT_EQ ((temp / "existing").loadFileAsString(), "kept") << name;
        EXPECT_FALSE (run (step, temp / "missing", temp / "out1")) << name;
        EXPECT_FALSE ((temp / "out1").exists()) << name;
        EXPECT_FALSE (run (step, temp / "folder", temp / "out2")) << name;
        EXPECT_FALSE ((temp / "out2").exists()) << name;
        EXPECT_FALSE (run (step, temp / "source", temp / "no-such-folder/out3")) << name;
        EXPECT_EQ ((temp / "source").loadFileAsString(), "source") << name;
    }
}

#ifndef _WIN32
// The second name costs no second copy where both names lie on one file system, and is a copy on
// another (a memory file system: links can't cross it).
TEST (FileCopy, SecondNameSharesTheBytesOnOneFileSystemAndCopiesThemAcross)
{
    TempFolder temp;
    const auto bytes = patterned (1048576 + 3);
    const auto source = temp / "source";
    ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto linkCount = [] (const juce::File& file)
    {
        // st_nlink counts the names pointing at the file; -1 marks a failed stat.
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) info.st_nlink : -1;
    };

    ASSERT_TRUE (platform::linkOrCopyFile (source.getFullPathName().toStdString(), (temp / "linked").getFullPathName().toStdString()));
    EXPECT_EQ (contentOf (temp / "linked"), bytes);
    // Two names means the new file is a hard link to the source, not a separate copy.
    EXPECT_EQ (linkCount (source), 2);

    const juce::File memory ("/dev/shm");
    if (! memory.isDirectory())
        GTEST_SKIP() << "no memory file system at /dev/shm";
    const auto across = memory.getNonexistentChildFile ("plugdock-link-test", ".bin", false);
    // A hard link cannot span file systems, so this call must copy, and the source's link count
    // stays at 2.
    const bool made = platform::linkOrCopyFile (source.getFullPathName().toStdString(), across.getFullPathName().toStdString());
    const auto copied = contentOf (across);
    // The file is removed before the expectations run, so a failing check does not leave it in
    // /dev/shm.
    across.deleteFile();
    EXPECT_TRUE (made);
    EXPECT_EQ (copied, bytes);
    EXPECT_EQ (linkCount (source), 2);
}
#endif

TEST (FileCopy, ReplacementTakesTheNameInOneStep)
{
    for (const auto& [name, step] : renameSteps)
    {
        TempFolder temp;
        // The binding is copied into a named capture, because C++17 lambdas cannot capture a
        // structured binding directly.
        const auto replace = [step = step] (const juce::File& replacement, const juce::File& destination)
        { return run (step, replacement, destination); };
        SCOPED_TRACE (name);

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
        // A missing source also fails, and the earlier destination keeps its content.
        EXPECT_FALSE (replace (temp / "missing", temp / "old"));
        EXPECT_EQ ((temp / "old").loadFileAsString(), "new");
    }
}

TEST (FileCopy, NewFileHoldsExactlyTheBytes)
{
    TempFolder temp;
    for (int size : { 0, 1, 3 * 1048576 + 17 })
    {
        const auto bytes = patterned (size);
        const auto file = temp / ("new-" + juce::String (size));

        EXPECT_TRUE (platform::writeNewFile (file.getFullPathName().toStdString(), bytes.getData(), bytes.getSize())) << size;
        juce::MemoryBlock written;
        // An empty file is only checked for existence; written stays empty and still equals the
        // zero-size pattern.
        EXPECT_TRUE (size == 0 ? file.existsAsFile() : file.loadFileAsData (written));
        EXPECT_EQ (written, bytes) << size;
    }
}

TEST (FileCopy, NewFileIsRefusedWithoutLeavingAnythingBehind)
{
    TempFolder temp;
    (temp / "existing").replaceWithText ("kept");
    (temp / "folder").createDirectory();
    // writeNewFile only creates. It must fail on an existing file, on a folder, or when the parent
    // is missing, and it must not create that parent.
    const auto write = [] (const juce::File& file) { return platform::writeNewFile (file.getFullPathName().toStdString(), "new", 3); };

    EXPECT_FALSE (write (temp / "existing"));
    EXPECT_EQ ((temp / "existing").loadFileAsString(), "kept");
    EXPECT_FALSE (write (temp / "folder"));
    EXPECT_TRUE ((temp / "folder").isDirectory());
    EXPECT_FALSE (write (temp / "no-such-folder/new"));
    EXPECT_FALSE ((temp / "no-such-folder").exists());
}
