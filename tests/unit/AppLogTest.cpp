/*
 * Tests for AppLog, each in its own TempFolder. Opening a log in a data folder makes
 * logs/manager.log and appends a header: a CRLF, 58 stars, a CRLF, the welcome line and a start
 * time. Before it writes, open checks an existing log that is over maxInitialSizeBytes and keeps
 * only the tail that follows a line break. Logs at exactly the limit, with no line break in that
 * tail, or whose tail is all zeros stay whole. Each test opens the log in an inner block, so the
 * log object is gone before the file is read back.
 */
#include "app/AppLog.h"
#include "services/AppInfo.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::TempFolder;

namespace
{
const juce::String stars (juce::String::repeatedString ("*", 58));
// The separator every open writes first; finding it tells the tests where the old content ends and
// this start's lines begin.
const juce::String header = "\r\n" + stars + "\r\n";

// Writes the text's raw UTF-8 bytes, with no line-ending conversion, so the old log's size is
// known exactly; the parent folder is made first because replaceWithData makes only the file.
void writeBytes (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

TEST (AppLog, FirstStartCreatesFolderAndFileWithHeader)
{
    TempFolder temp;
    const auto data = temp / "VANTO/Plug Dock";
    {
        auto log = AppLog::open (data);
    }
    // The log lives at logs/manager.log under the folder given to open, and the data folder did
    // not exist before the open.
    const auto file = data.getChildFile ("logs/manager.log");
    ASSERT_TRUE (file.existsAsFile());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith (header)) << text;
    EXPECT_TRUE (text.contains ("\r\nVANTO Plugdock 1.0.0 (" + dock::buildStamp() + ")\r\nLog started: "));
    EXPECT_TRUE (text.endsWith ("\r\n\r\n"));
}

TEST (AppLog, WelcomeLineCarriesNameVersionAndStamp)
{
    EXPECT_EQ (AppLog::welcomeLine(), "VANTO Plugdock 1.0.0 (" + dock::buildStamp() + ")");
    // "Sep 21 2026 16:54:04": month, day padded to two, year, 24-hour time.
    EXPECT_TRUE (juce::String (dock::buildStamp()).matchesWildcard ("??? ?? ???? ??:??:??", false));
}

TEST (AppLog, LogOverTheLimitIsCutAtALineBreak)
{
    TempFolder temp;
    const auto file = AppLog::logFileIn (temp.folder);
    juce::MemoryOutputStream lines;
    // Each line is about fifty bytes, and the loop stops at the first size of 300000 or more, well
    // over the limit, so a cut must happen.
    for (int i = 0; lines.getDataSize() < 300000; ++i)
        lines << "line " << i << " of the old log, padded to make it longer\n";
    const auto old = lines.toString();
    writeBytes (file, old);

    { auto log = AppLog::open (temp.folder); }

    const auto text = file.loadFileAsString();
    const int headerAt = text.indexOf (header);
    ASSERT_GT (headerAt, 0);
    // The kept part of the old log, which is everything before the header, must fit within the
    // limit.
    EXPECT_LE (headerAt, AppLog::maxInitialSizeBytes);
    // The kept tail starts with the newline it was cut at; being a suffix of the old text shows
    // that nothing else was changed.
    EXPECT_EQ (text[0], '\n');
    EXPECT_TRUE (old.endsWith (text.substring (0, headerAt)));
}

TEST (AppLog, LogAtTheLimitIsNotCut)
{
    TempFolder temp;
    const auto file = AppLog::logFileIn (temp.folder);
    // "first line\n" is 11 bytes, so the file is exactly the limit; a size equal to the limit is
    // not over it, and the ASSERT_EQ guards that arithmetic.
    const auto old = "first line\n" + juce::String::repeatedString ("x", (int) AppLog::maxInitialSizeBytes - 11);
    writeBytes (file, old);
    ASSERT_EQ (file.getSize(), AppLog::maxInitialSizeBytes);

    { auto log = AppLog::open (temp.folder); }

    EXPECT_TRUE (file.loadFileAsString().startsWith (old + header));
}

TEST (AppLog, LogWithoutLineBreakInItsTailIsLeftAsItIs)
{
    TempFolder temp;
    const auto file = AppLog::logFileIn (temp.folder);
    // The only line break is at byte 4, outside any tail of the limit's size, so there is nowhere
    // to cut and the whole file stays.
    const auto old = "head\n" + juce::String::repeatedString ("y", 300000);
    writeBytes (file, old);

    { auto log = AppLog::open (temp.folder); }

    EXPECT_TRUE (file.loadFileAsString().startsWith (old + header));
}

TEST (AppLog, LogWhoseTailBeginsInZerosIsCutAllTheSame)
{
    // Some file systems leave zeros where a crash broke off a write; a later start appended lines.
    TempFolder temp;
    const auto file = AppLog::logFileIn (temp.folder);
    juce::MemoryOutputStream old;
    // Each line is 15 bytes, so the 3000 lines take the 45000 bytes that the assertion below uses
    // as the end of the readable part.
    old << juce::String::repeatedString ("an older line\r\n", 3000);
    old.writeRepeatedByte (0, 280000);
    const juce::String later ("\r\n" + stars + "\r\nVANTO Plugdock 1.0.0 (a later start)\r\n");
    old << later;
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (old.getData(), old.getDataSize()));
    const auto tailStart = file.getSize() - AppLog::maxInitialSizeBytes;
    // For the cut to start inside the zeros, the file size minus the limit must land between the
    // older lines and the later start.
    ASSERT_TRUE (tailStart > 3000 * 15 && tailStart < 3000 * 15 + 280000) << "the tail does not begin in the zeros";

    { auto log = AppLog::open (temp.folder); }

    // Cut at the first line break after the zeros: the later start's lines, then this start's header.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith (later + header)) << text.substring (0, 200);
    // The zeros before that line break are dropped too, so the kept part is smaller than the
    // limit.
    EXPECT_LT (file.getSize(), AppLog::maxInitialSizeBytes);
}

TEST (AppLog, LogWhoseWholeTailIsZerosIsLeftAsItIs)
{
    TempFolder temp;
    const auto file = AppLog::logFileIn (temp.folder);
    juce::MemoryOutputStream old;
    old << "head\n";
    // The file is 300005 bytes; its only line break is at byte 4, so every tail of the limit's
    // size is zeros with nothing to cut at.
    old.writeRepeatedByte (0, 300000);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (old.getData(), old.getDataSize()));

    { auto log = AppLog::open (temp.folder); }

    juce::MemoryBlock now;
    ASSERT_TRUE (file.loadFileAsData (now));
    ASSERT_GT (now.getSize(), old.getDataSize());
    // Comparing the first bytes of the new file with the whole old content shows the old bytes
    // stayed in place, with only new lines after them.
    EXPECT_EQ (juce::MemoryBlock (now.getData(), old.getDataSize()), old.getMemoryBlock()) << "the log was cut";
}
