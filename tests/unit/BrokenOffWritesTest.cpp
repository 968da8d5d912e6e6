// Every write of a file the program replaces whole, made by a small program of the same code
// (tests/helpers/WriteOnce.cpp) under strace: killed at the system call that flushes the new
// content and at the one that gives it the file's name, it leaves the old file whole and a
// temporary file that the next start removes; let through, its trace shows the new content flushed
// to the disk before the rename and the folder flushed after it.
#include "app/AppLog.h"
#include "app/ManagerController.h"
#include "app/ManagerWindow.h"
#include "services/DataDirectory.h"
#include "services/FileReplace.h"
#include "services/InstallerFolders.h"
#include "services/UpdateDelivery.h"
#include "tests/support/OpenerStandIn.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <tuple>
#include <vector>

using testenv::TempFolder;

namespace
{
constexpr int waitMs = 60000;

struct Writer
{
    const char* what;         // the helper's first argument
    std::function<juce::File()> target;
    juce::String oldContent;  // the target before the write (empty: no target)
    juce::String argument;    // the helper's second argument: a file holding the new content, or an id
    bool keptByTheStart;      // the start leaves the old target (the update folder's installers go)
    bool sharesItsInput = false; // the new file is a second name of the input file, whose data is flushed instead
};

juce::String catalogue (const juce::String& id)
{
    return "{\"fetchedAt\": \"2026-09-21T16:54:04.000+02:00\", \"catalog\": {\"products\": [{\"id\": \"" + id + "\"}]}}";
}

juce::String oldLog()
{
    juce::MemoryOutputStream text;
    for (int i = 0; text.getDataSize() < 300000; ++i)
        text << "line " << i << " of the old log\r\n";
    return text.toString();
}

std::vector<Writer> writers (const juce::File& inputs)
{
    const auto input = [&] (const char* name, const juce::String& content) {
        const auto file = inputs.getChildFile (name);
        file.replaceWithText (content);
        return file.getFullPathName();
    };
    const auto installer = juce::String::repeatedString ("new installer bytes ", 50000);

    return {
        { "cache", dock::getRegistryCacheFile, catalogue ("old-product"),
          input ("catalog.json", "{\"products\": [{\"id\": \"new-product\"}]}"), true },
        { "notice", dock::getDismissedNoticesFile, "{\"dismissed\": [\"old-notice\"]}", "new-notice", true },
        { "download", [] { return dock::getUserDownloadsDirectory().getChildFile ("Bromvex-setup.exe"); }, "old installer",
          input ("Bromvex-setup.exe", installer), true, true },
        { "update", [] { return dock::getUpdateDirectory().getChildFile ("Plug-Dock-setup.exe"); }, "old update",
          input ("Plug-Dock-setup.exe", installer), false, true },
        { "mascot", [] { return dock::getMascotsDirectory().getChildFile ("zirplon.svg"); }, "<svg>old</svg>",
          input ("mascot.svg", "<svg>" + juce::String::repeatedString ("new ", 100) + "</svg>"), true },
        { "log", [] { return AppLog::logFileIn (dock::getDataDirectory()); }, oldLog(), {}, true },
    };
}

/** Every folder the program writes into: where a broken-off write may leave its temporary. */
juce::Array<juce::File> foldersWritten()
{
    const auto data = dock::getDataDirectory();
    return { data, data.getChildFile (dock::dataNames::logs), dock::getMascotsDirectory(), dock::getBannersDirectory(),
             dock::getUpdateDirectory(), dock::getUserDownloadsDirectory() };
}

juce::StringArray temporariesLeft()
{
    juce::StringArray names;
    for (const auto& folder : foldersWritten())
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            if (dock::isReplacementTemporaryName (file.getFileName()))
                names.add (file.getFullPathName());
    return names;
}

/** The helper's write under strace, traced into the trace file; with a system call to break it
    off at, the helper is killed when it first makes that call. Answers the exit code when the
    helper ended by itself, -1 when it was killed or did not end. */
int writeUnderStrace (const Writer& writer, const juce::File& trace, const juce::String& killAt)
{
    juce::StringArray command { "env", "ASAN_OPTIONS=detect_leaks=0", // the leak check cannot run under a tracer
                                "strace", "-f", "-q", "-y", "-s", "4096", "-o", trace.getFullPathName(),
                                "-e", "trace=fsync,fdatasync,rename,renameat,renameat2" };
    // Stopping only at the traced calls is much faster, but strace 6.1 then ignores signal injection.
    if (killAt.isNotEmpty())
        command.addArray ({ "-e", "inject=" + killAt + ":signal=KILL:when=1" });
    else
        command.add ("--seccomp-bpf");
    command.addArray ({ PLUGDOCK_WRITE_ONCE, writer.what });
    if (writer.argument.isNotEmpty())
        command.add (writer.argument);

    juce::ChildProcess helper;
    if (! helper.start (command, 0) || ! helper.waitForProcessToFinish (waitMs))
        return -1;

    const auto trail = trace.loadFileAsString();
    return trail.contains ("killed by SIGKILL") ? -1 : (int) helper.getExitCode();
}

void prepare (const Writer& writer)
{
    const auto target = writer.target();
    target.getParentDirectory().createDirectory();
    if (writer.oldContent.isEmpty())
        target.deleteFile();
    else
        ASSERT_TRUE (target.replaceWithData (writer.oldContent.toRawUTF8(), writer.oldContent.getNumBytesAsUTF8()));
}

void removeWhatWasWritten (const Writer& writer)
{
    writer.target().deleteFile();
    for (const auto& name : temporariesLeft())
        juce::File (name).deleteFile();
}

/** The quoted texts of a strace line, in order. */
juce::StringArray quotedIn (const juce::String& line)
{
    juce::StringArray texts;
    texts.addTokens (line, ",", "\"");
    juce::StringArray quoted;
    for (const auto& text : texts)
        if (text.contains ("\""))
            quoted.add (text.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false));
    return quoted;
}

/** The line of the first fsync (or fdatasync) of one of these paths that succeeded, between the
    given lines; -1 when there is none. */
int fsyncOf (const juce::StringArray& lines, const juce::StringArray& paths, int from, int to)
{
    for (int i = from; i < to; ++i)
        for (const auto& path : paths)
            if ((lines[i].contains ("fsync(") || lines[i].contains ("fdatasync(")) && lines[i].contains ("<" + path + ">)")
                && lines[i].endsWith ("= 0"))
                return i;
    return -1;
}
Writer writerNamed (const juce::String& what, const juce::File& inputs)
{
    for (auto& writer : writers (inputs))
        if (what == writer.what)
            return writer;
    throw std::invalid_argument ("no such writer");
}

const std::vector<std::string> writerNames { "cache", "notice", "download", "update", "mascot", "log" };

// Where a write is broken off: before the new content is flushed, and before it takes the name.
const std::string flushCalls = "fsync,fdatasync";
const std::vector<std::string> killPoints { flushCalls, "rename,renameat,renameat2" };

struct KilledWrite : public ::testing::TestWithParam<std::tuple<std::string, std::string>>
{
    static std::string nameOf (const ::testing::TestParamInfo<ParamType>& info)
    {
        const auto& killAt = std::get<1> (info.param);
        return std::get<0> (info.param) + "_at_" + killAt.substr (0, killAt.find (','));
    }
};

struct CompleteWrite : public ::testing::TestWithParam<std::string>
{
};
} // namespace

TEST_P (KilledWrite, LeavesTheOldFileWholeAndTheNextStartRemovesItsTemporary)
{
    const auto& [what, killAt] = GetParam();
    TempFolder temp;
    ASSERT_TRUE (temporariesLeft().isEmpty());
    const auto writer = writerNamed (what, temp.folder);
    prepare (writer);
    const auto target = writer.target();

    ASSERT_EQ (writeUnderStrace (writer, temp / "trace", killAt), -1) << "the write was not killed";
    EXPECT_EQ (testenv::bytesOf (target), writer.oldContent.toStdString()) << "the old file did not stay whole";
    // A second name is made only once the data it shares is flushed.
    const int temporaries = writer.sharesItsInput && killAt == flushCalls ? 0 : 1;
    EXPECT_EQ (temporariesLeft().size(), temporaries) << "the kill did not break off the write";

    {
        ManagerController controller;
        ManagerWindow::prepareServices (controller);
        if (juce::String (what) == "cache")
        {
            EXPECT_EQ (controller.releaseIndex.getSnapshot().products.at (0).id, "old-product");
        }
    }

    EXPECT_EQ (temporariesLeft(), juce::StringArray()) << "the start left temporaries behind";
    EXPECT_EQ (testenv::bytesOf (target), writer.keptByTheStart ? writer.oldContent.toStdString() : std::string());
    removeWhatWasWritten (writer);
}

INSTANTIATE_TEST_SUITE_P (EveryWrite, KilledWrite, ::testing::Combine (::testing::ValuesIn (writerNames), ::testing::ValuesIn (killPoints)),
                          KilledWrite::nameOf);

TEST_P (CompleteWrite, ReachesTheDiskBeforeItTakesTheNameAndTheNameAfter)
{
    TempFolder temp;
    const auto writer = writerNamed (GetParam(), temp.folder);
    prepare (writer);
    const auto target = writer.target();

    ASSERT_EQ (writeUnderStrace (writer, temp / "trace", {}), 0) << "the write failed";
    EXPECT_NE (testenv::bytesOf (target), writer.oldContent.toStdString()) << "nothing new was written";
    EXPECT_EQ (temporariesLeft(), juce::StringArray());

    juce::StringArray lines;
    lines.addLines ((temp / "trace").loadFileAsString());
    int renamed = -1;
    juce::String temporary;
    for (int i = 0; i < lines.size() && renamed < 0; ++i)
    {
        const auto paths = quotedIn (lines[i]);
        if (lines[i].contains ("rename") && lines[i].endsWith ("= 0") && paths.size() == 2 && paths[1] == target.getFullPathName())
        {
            renamed = i;
            temporary = paths[0];
        }
    }

    ASSERT_GE (renamed, 0) << "no rename onto the file:\n" << lines.joinIntoString ("\n");
    EXPECT_TRUE (dock::isReplacementTemporaryName (juce::File (temporary).getFileName())) << temporary;
    juce::StringArray content { temporary };
    if (writer.sharesItsInput)
        content.add (writer.argument);
    EXPECT_GE (fsyncOf (lines, content, 0, renamed), 0) << "the new content was not flushed before the rename:\n"
                                                        << lines.joinIntoString ("\n");
    EXPECT_GE (fsyncOf (lines, { target.getParentDirectory().getFullPathName() }, renamed + 1, lines.size()), 0)
        << "the folder was not flushed after the rename:\n" << lines.joinIntoString ("\n");
    removeWhatWasWritten (writer);
}

INSTANTIATE_TEST_SUITE_P (EveryWrite, CompleteWrite, ::testing::ValuesIn (writerNames),
                          [] (const auto& info) { return info.param; });
