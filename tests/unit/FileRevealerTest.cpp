// Showing a delivered file in the file manager, on a private session bus with a stand-in file
// manager, and stand-ins for the desktop's opener and for web browsers first in PATH: hostile
// folder names reach the file manager unchanged as one file address, no shell ever reads them,
// without a file manager the opener gets the folder as its only argument, and a folder never goes
// to a web browser.
#include "services/FileRevealer.h"
#include "services/UpdateDelivery.h"
#include "tests/support/OpenerStandIn.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using testenv::TempFolder;

namespace
{
constexpr int waitMs = 30000;

// What JUCE's own reveal on Linux falls back on, and the names a desktop gives a browser.
const char* const browsers[] = { "x-www-browser", "www-browser", "sensible-browser", "firefox", "mozilla", "konqueror", "opera" };

/** Stand-ins first in PATH: an opener that records its arguments and ends with the given status,
    and browsers that leave a mark when started. */
struct DesktopStandIns
{
    DesktopStandIns (const juce::File& folder, int openerStatus)
        : opened (folder.getChildFile ("opened")), openerPid (folder.getChildFile ("opener-pid")),
          browserMark (folder.getChildFile ("browser-started")), path (folder.getChildFile ("bin"))
    {
        testenv::writeScript (folder.getChildFile ("bin/xdg-open"),
                              testenv::recordingBody (opened, openerPid) + "exit " + juce::String (openerStatus) + "\n");
        for (const auto* browser : browsers)
            testenv::writeScript (folder.getChildFile ("bin").getChildFile (browser),
                                  "echo \"$0\" >> '" + browserMark.getFullPathName() + "'\n");
    }

    const juce::File opened, openerPid, browserMark;
    const testenv::FirstInPath path;
};

/** The working folder for the object's life: a command that a shell ran from a path would leave
    its marks here. */
struct WorkingFolder
{
    explicit WorkingFolder (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~WorkingFolder() { saved.setAsCurrentWorkingDirectory(); }
    const juce::File saved = juce::File::getCurrentWorkingDirectory();
};

/** The session bus named for the object's life (restored after). */
struct BusAddress
{
    explicit BusAddress (const juce::String& address) : hadOne (std::getenv (variable) != nullptr)
    {
        if (hadOne)
            saved = std::getenv (variable);
        setenv (variable, address.toRawUTF8(), 1);
    }
    ~BusAddress()
    {
        if (hadOne)
            setenv (variable, saved.toRawUTF8(), 1);
        else
            unsetenv (variable);
    }
    static constexpr const char* variable = "DBUS_SESSION_BUS_ADDRESS";
    const bool hadOne;
    juce::String saved;
};

// Names a user may give a folder, each holding what a shell would run.
const juce::StringArray hostileFolderNames {
    "Dl `touch M1`",
    "Dl $(touch M2)",
    "Dl \" ; touch M3 ; \" ' ; touch M4 ; '",
    "Dl\ntouch M5\n",
    "Dl $HOME ${IFS} | touch M6 & touch M7 > M8 < x \\ * ? ~",
    "Dl %41 %2F # ?x=1&y=2 +",
    juce::String (juce::CharPointer_UTF8 ("Dl \xc3\xa9t\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x98\x80")),
    "-Dl",
};

juce::File deliveredFileIn (const juce::File& folder)
{
    const auto file = folder.getChildFile ("Bromvex-2.1.0-setup.exe");
    folder.createDirectory();
    file.replaceWithText ("MZ");
    return file;
}

bool anyMarkIn (const juce::File& folder)
{
    return ! folder.findChildFiles (juce::File::findFiles, false, "M?").isEmpty();
}

void expectShownSelected (const juce::File& record, const juce::File& file)
{
    ASSERT_TRUE (testenv::waitForFile (record, waitMs)) << "the file manager was not asked";
    const auto call = testenv::fileManagerCallIn (record);
    EXPECT_EQ (call.method, "ShowItems");
    EXPECT_EQ (call.startupId, "");
    ASSERT_EQ (call.paths.size(), 1u);
    EXPECT_EQ (call.paths[0], file.getFullPathName().toStdString()) << "the address names another file: " << call.addresses[0];
    EXPECT_EQ (call.addresses[0].rfind ("file:///", 0), 0u) << call.addresses[0];
}
} // namespace

TEST (FileRevealer, HostileFolderNamesReachTheFileManagerUnchanged)
{
    TempFolder temp;
    const WorkingFolder here (temp.folder);
    const testenv::PrivateSessionBus bus (temp / "bus");
    ASSERT_TRUE (bus.isRunning()) << "dbus-daemon did not start";
    const DesktopStandIns desktop (temp.folder, 0);

    for (int i = 0; i < hostileFolderNames.size(); ++i)
    {
        SCOPED_TRACE (hostileFolderNames[i]);
        const auto record = temp / ("shown" + juce::String (i));
        const testenv::FileManagerStandIn fileManager (record, false);
        ASSERT_TRUE (fileManager.isReady());

        const auto file = deliveredFileIn (temp.folder.getChildFile ("home").getChildFile (hostileFolderNames[i]));
        dock::revealInFileManager (file);
        expectShownSelected (record, file);
    }

    EXPECT_FALSE (anyMarkIn (temp.folder)) << "a command inside a folder's name ran";
    EXPECT_FALSE (desktop.opened.exists()) << "the opener was started although the file manager answered";
    EXPECT_FALSE (desktop.browserMark.exists()) << "a web browser was started";
}

TEST (FileRevealer, WithoutAFileManagerTheOpenerGetsTheFolderAsItsOnlyArgument)
{
    struct Row
    {
        const char* what;
        bool bus;         // a session bus is there
        bool fileManager; // a file manager owns its name on it
        bool refusing;    // and answers with an error
        int openerStatus;
    };
    const Row rows[] = {
        { "no file manager on the bus", true, false, false, 0 },
        { "a file manager that answers with an error", true, true, true, 0 },
        { "no session bus", false, false, false, 0 },
        { "an opener that fails", true, false, false, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        TempFolder temp;
        const WorkingFolder here (temp.folder);
        std::unique_ptr<testenv::PrivateSessionBus> bus;
        std::unique_ptr<BusAddress> noBus;
        if (row.bus)
            bus = std::make_unique<testenv::PrivateSessionBus> (temp / "bus");
        else
            noBus = std::make_unique<BusAddress> ("unix:path=" + (temp / "no-bus-here").getFullPathName());
        ASSERT_TRUE (! row.bus || bus->isRunning());

        std::unique_ptr<testenv::FileManagerStandIn> fileManager;
        if (row.fileManager)
            fileManager = std::make_unique<testenv::FileManagerStandIn> (temp / "shown", row.refusing);
        ASSERT_TRUE (! row.fileManager || fileManager->isReady());

        const DesktopStandIns desktop (temp.folder, row.openerStatus);
        const auto folder = temp.folder.getChildFile ("Dl `touch M1` $(touch M2) \"q\"");
        dock::revealInFileManager (deliveredFileIn (folder));

        ASSERT_TRUE (testenv::waitForFile (desktop.opened, waitMs)) << "the opener was not started";
        EXPECT_EQ (testenv::bytesOf (desktop.opened), testenv::expectedRecord ({ folder.getFullPathName() }));
        EXPECT_TRUE (testenv::waitUntilReaped (testenv::pidWritten (desktop.openerPid), waitMs)) << "the opener was left a zombie";
        EXPECT_FALSE (anyMarkIn (temp.folder)) << "a command inside the folder's name ran";
        EXPECT_FALSE (desktop.browserMark.exists()) << "a web browser was started for a folder";
    }
}

TEST (FileRevealer, AnInstallerDeliveredIntoAHostileDownloadsFolderIsShownThere)
{
    TempFolder temp;
    const WorkingFolder here (temp.folder);
    const testenv::PrivateSessionBus bus (temp / "bus");
    ASSERT_TRUE (bus.isRunning());
    const testenv::FileManagerStandIn fileManager (temp / "shown", false);
    ASSERT_TRUE (fileManager.isReady());
    const DesktopStandIns desktop (temp.folder, 0);

    // The Downloads folder as the desktop names it, escaped as xdg-user-dirs escapes.
    const juce::String name ("Dl `touch M1` $(touch M2) \"q\" 'a'");
    const auto userDirs = testenv::fakeHome().getChildFile (".config/user-dirs.dirs");
    ASSERT_FALSE (userDirs.exists());
    userDirs.getParentDirectory().createDirectory();
    const auto escaped = name.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("$", "\\$").replace ("`", "\\`");
    ASSERT_TRUE (userDirs.replaceWithText ("XDG_DOWNLOAD_DIR=\"$HOME/" + escaped + "\"\n"));
    const auto downloads = testenv::fakeHome().getChildFile (name);
    downloads.createDirectory();

    const auto source = deliveredFileIn (temp / "update");
    const bool delivered = dock::deliverToDownloads (source, dock::revealInFileManager);
    userDirs.deleteFile();

    ASSERT_TRUE (delivered);
    expectShownSelected (temp / "shown", downloads.getChildFile (source.getFileName()));
    EXPECT_FALSE (anyMarkIn (temp.folder)) << "a command inside the Downloads folder's name ran";
    EXPECT_FALSE (desktop.opened.exists());
    EXPECT_FALSE (desktop.browserMark.exists());
    downloads.deleteRecursively();
}
