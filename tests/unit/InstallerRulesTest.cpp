// The installer's pure rules: trusted addresses, file names, stage names, the state object, the
// folders it uses and its log lines.
#include "app/Answers.h"
#include "platform/DownloadsFolder.h"
#include "services/DataDirectory.h"
#include "services/Installer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cwctype>

using testenv::TempFolder;

namespace
{
const char* const host = "downloads.vanto-audio.com";

struct AddressCase
{
    const char* address;
    bool trusted;
};

const AddressCase addressCases[] = {
    { "https://downloads.vanto-audio.com/files/Bromvex.exe", true },
    { "https://DOWNLOADS.Vanto-Audio.COM/files/Bromvex.exe", true },      // host in capitals
    { "https://downloads.vanto-audio.com:8443/files/Bromvex.exe", true }, // port
    { "https://downloads.vanto-audio.com?file=Bromvex.exe", true },       // query, no path
    { "https://downloads.vanto-audio.com/a/b?x=1:2", true },
    { "https://downloads.vanto-audio.com", true },
    { "https://downloads.vanto-audio.com:/x.exe", true },                 // empty port: the scheme's own
    { "http://downloads.vanto-audio.com/files/Bromvex.exe", false },      // plain HTTP
    { "HTTPS://downloads.vanto-audio.com/files/Bromvex.exe", false },     // scheme in capitals
    { "Https://downloads.vanto-audio.com/files/Bromvex.exe", false },
    { "https://www.vanto-audio.com/files/Bromvex.exe", false },           // another host
    { "https://cdn.downloads.vanto-audio.com/Bromvex.exe", false },       // sub-domain
    { "https://downloads.vanto-audio.com.example.org/Bromvex.exe", false },
    { "https://user@downloads.vanto-audio.com/Bromvex.exe", false },      // user name before the host
    { "https://downloads.vanto-audio.com@example.org/Bromvex.exe", false },
    { "https://downloads.vanto-audio.com:443@example.org/Bromvex.exe", false }, // user:password before another host
    { "https://downloads.vanto-audio.com:x/Bromvex.exe", false },
    { "https://downloads.vanto-audio.com#@example.org/x", false },
    { "https://example.org?/downloads.vanto-audio.com", false },
    { "https:///downloads.vanto-audio.com/x", false },
    { " https://downloads.vanto-audio.com/x", false },
    { "ftp://downloads.vanto-audio.com/x", false },
    { "", false },
};

struct NameCase
{
    juce::String source;
    juce::String name;
};

const juce::String longName = juce::String::repeatedString ("a", 118) + " b.exe"; // 124 characters

const NameCase nameCases[] = {
    { "Bromvex-2.1.0-setup.exe", "Bromvex-2.1.0-setup.exe" },
    { "setups/windows/Bromvex.exe", "Bromvex.exe" },          // forward slashes
    { "setups\\windows\\Bromvex.exe", "Bromvex.exe" },        // backslashes
    { "setups/windows\\Bromvex.exe", "Bromvex.exe" },
    { "C:\\Users\\x\\Bromvex.exe", "Bromvex.exe" },
    { "setups/", "" },                                        // ends in a separator
    { "setups\\", "" },
    { "..", "" },                                             // only dots
    { ".", "" },
    { " ... ", "" },
    { "../../..", "" },
    { "..\\..\\evil.exe", "evil.exe" },                       // traversal keeps only the last part
    { "Brom?vex.exe", "Bromvex.exe" },                        // dropped characters simply disappear
    { "Bromvex*<>|\":.exe", "Bromvex.exe" },
    { "  Bromvex Setup_1.exe \t", "Bromvex Setup_1.exe" },
    { "Bromvex\tSetup.exe", "BromvexSetup.exe" },
    { "Bromvex.exe\n", "Bromvex.exe" },
    { "?? Bromvex.exe", "Bromvex.exe" },                      // trimmed again after dropping
    { "???", "" },
    { "", "" },
    { "   ", "" },
    { "..exe", "exe" },                                       // never a hidden file: leading full stops go
    { ".bashrc", "bashrc" },
    { "setups/.profile", "profile" },
    { "..\\.ssh", "ssh" },
    { ". .. Bromvex.exe", "Bromvex.exe" },
    { " .?.Bromvex.exe", "Bromvex.exe" },
    { longName, longName.substring (0, 120) },                // cut even through the extension
    { juce::String::repeatedString ("a", 119) + " bc.exe", juce::String::repeatedString ("a", 119) + " " }, // a blank at the cut stays
    { juce::String::repeatedString ("a", 120), juce::String::repeatedString ("a", 120) },
    { juce::String::repeatedString (".", 120) + "a.exe", "" },                // the cut leaves only full stops
    { juce::String::repeatedString (".", 119) + " a.exe", "" },
};
} // namespace

TEST (InstallerRules, AddressRuleTable)
{
    for (const auto& c : addressCases)
        EXPECT_EQ (dock::isTrustedDownloadUrl (c.address, host), c.trusted) << c.address;
}

TEST (InstallerRules, AddressRuleUsesTheCompiledInHost)
{
    const auto compiledIn = dock::compiledInDownloadHost().name;
    EXPECT_TRUE (dock::isTrustedDownloadUrl ("https://" + compiledIn + "/setup.exe"));
    EXPECT_FALSE (dock::isTrustedDownloadUrl ("https://127.0.0.1/setup.exe"));
    EXPECT_FALSE (dock::isTrustedDownloadUrl ("https://localhost/setup.exe", {}));
}

TEST (InstallerRules, FileNameRuleTable)
{
    for (const auto& c : nameCases)
        EXPECT_EQ (dock::sanitiseFileName (c.source), c.name) << "[" << c.source << "]";
}

TEST (InstallerRules, FileNameLettersFollowTheCLibraryAndTheCutCountsCharacters)
{
    const auto e = juce::String::charToString ((juce::juce_wchar) 0x00e9);
    const auto name = dock::sanitiseFileName (juce::String::repeatedString (e, 130) + ".exe");

    // Whether é is a letter is the C library's call (Windows' says yes, glibc's "C" locale no).
    if (std::iswalnum ((wint_t) 0x00e9) != 0)
    {
        EXPECT_EQ (name, juce::String::repeatedString (e, 120));
        EXPECT_EQ ((int) name.getNumBytesAsUTF8(), 240);
    }
    else
    {
        EXPECT_EQ (name, "exe"); // never a hidden file
    }

    // Only the low 16 bits of a character's code are classified: U+1F600 reads as U+F600, no letter.
    EXPECT_EQ (dock::sanitiseFileName (juce::String::charToString ((juce::juce_wchar) 0x1f600) + "a.exe"), "a.exe");
}

TEST (InstallerRules, StageNames)
{
    const char* const names[] = { "idle", "downloading", "verifying", "checking", "installing", "done", "failed", "cancelled" };
    using Stage = dock::Installer::Stage;
    for (int stage = 0; stage < 8; ++stage)
        EXPECT_EQ (dock::stageName (static_cast<Stage> (stage)), names[stage]);
    EXPECT_EQ (dock::stageName (static_cast<Stage> (-1)), "idle");
    EXPECT_EQ (dock::stageName (static_cast<Stage> (8)), "idle");
}

TEST (InstallerRules, InitialStateObject)
{
    dock::Installer installer (dock::DownloadHost { host, 0 });
    const auto json = Answers::installState (installer.getState());
    EXPECT_EQ (juce::JSON::toString (json, true),
               R"({"stage": "idle", "running": false, "product": "", "version": "", "file": "", "received": 0.0, )"
               R"("total": 0.0, "fraction": -1.0, "attempt": 0, "message": "", "error": "", "delivered": "", "exitCode": -1})");
    EXPECT_FALSE (installer.isThreadRunning());
}

TEST (InstallerRules, StateObjectTypesRunningAndFraction)
{
    struct Case
    {
        int stage;
        juce::int64 received, total;
        bool running;
        double fraction;
    };
    const Case cases[] = {
        { 1, 50, 200, true, 0.25 },
        { 1, 300, 200, true, 1.0 },   // limited to 1
        { 1, 50, -1, true, -1.0 },    // no announced length
        { 1, 50, 0, true, -1.0 },
        { 2, 200, 200, true, -1.0 },
        { 3, 200, 200, true, -1.0 },
        { 4, 200, 200, true, -1.0 },
        { 5, 0, 0, false, 1.0 },
        { 6, 50, 200, false, -1.0 },
        { 7, 50, 200, false, -1.0 },
        { 0, 0, 0, false, -1.0 },
        { 9, 0, 0, false, -1.0 },
    };

    for (const auto& c : cases)
    {
        dock::Installer::State state;
        state.stage = static_cast<dock::Installer::Stage> (c.stage); // 9: no stage of the worker's
        state.received = c.received;
        state.total = c.total;
        state.attempt = 2;
        const auto json = Answers::installState (state);
        EXPECT_EQ ((bool) json["running"], c.running) << c.stage;
        EXPECT_DOUBLE_EQ ((double) json["fraction"], c.fraction) << c.stage;
        EXPECT_TRUE (json["received"].isDouble());
        EXPECT_TRUE (json["total"].isDouble());
        EXPECT_TRUE (json["fraction"].isDouble());
        EXPECT_TRUE (json["attempt"].isInt());
        EXPECT_TRUE (json["exitCode"].isInt());
        EXPECT_EQ (json["stage"].toString(), dock::stageName (state.stage));
    }
}

TEST (InstallerRules, StagingFolderIsTheDataFoldersDownloadsAndIsCreated)
{
    const auto staging = dock::getDataDirectory().getChildFile ("downloads");
    staging.deleteRecursively();
    EXPECT_EQ (dock::getDownloadsCacheDirectory(), staging);
    EXPECT_TRUE (staging.isDirectory());
}

TEST (InstallerRules, UserDownloadsFolderRule)
{
    TempFolder temp;
    (temp / "known").createDirectory();
    EXPECT_EQ (dock::userDownloadsDirectoryFor (temp / "known", temp / "profile"), temp / "known");
    EXPECT_EQ (dock::userDownloadsDirectoryFor (temp / "missing", temp / "profile"), temp / "profile/Downloads");
    EXPECT_EQ (dock::userDownloadsDirectoryFor ({}, temp / "profile"), temp / "profile/Downloads");
    EXPECT_EQ (dock::userDownloadsDirectoryFor ({}, {}), juce::File());
    EXPECT_FALSE ((temp / "profile/Downloads").exists()); // nothing is created
}

namespace
{
/** Writes the user-dirs file of the test's home for the duration of a test. */
struct UserDirsFile
{
    explicit UserDirsFile (const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }
    ~UserDirsFile() { file.deleteFile(); }
    juce::File file = testenv::fakeHome().getChildFile (".config/user-dirs.dirs");
};

juce::String knownDownloads()
{
    const auto folder = platform::knownDownloadsFolder();
    return folder ? juce::String::fromUTF8 (folder->c_str()) : juce::String ("<none>");
}
} // namespace

TEST (InstallerRules, XdgDownloadFolderIsReadWithHomeExpanded)
{
    const auto home = testenv::fakeHome().getFullPathName();
    struct Case
    {
        juce::String file;
        juce::String expected;
    };
    const Case cases[] = {
        { "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n", home + "/Telechargements" },
        { "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n", "/srv/downloads" },
        { "XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"\n", home + "/My \"Files\"" },
        { "XDG_DOWNLOAD_DIR=\"$HOME\"\n", home },
        { "  XDG_DOWNLOAD_DIR=$HOME/plain\r\n", home + "/plain" },
        { "#XDG_DOWNLOAD_DIR=\"$HOME/commented\"\n", "<none>" },
        { "XDG_DOWNLOAD_DIR=\"relative/folder\"\n", "<none>" },
        { "XDG_DOWNLOAD_DIR=\"$HOMEWORK/x\"\n", "<none>" },
        { "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "<none>" },
        { "XDG_DOWNLOAD_DIR=\"$HOME/first\"\nXDG_DOWNLOAD_DIR=\"$HOME/second\"\n", home + "/second" },
    };

    for (const auto& c : cases)
    {
        UserDirsFile dirs (c.file);
        EXPECT_EQ (knownDownloads(), c.expected) << c.file;
    }
    EXPECT_EQ (knownDownloads(), "<none>"); // no file at all
    EXPECT_EQ (juce::String (platform::userProfileFolder().value_or ("")), home);
}

TEST (InstallerRules, XdgDownloadFolderInBytesThatAreNotUtf8IsNoFolder)
{
    const auto home = testenv::fakeHome();
    const auto file = home.getChildFile (".config/user-dirs.dirs");
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    for (std::string line : { "XDG_DOWNLOAD_DIR=\"/\xc0irssecoco\"\n",
                              "XDG_DOWNLOAD_DIR=\"$HOME/T\xe9l\xe9" "chargements \xe0\"\n", // ISO-8859-1
                              "XDG_DOWNLOAD_DIR=\"/x\x80\"\n", "XDG_DOWNLOAD_DIR=\"/x\xe0" "a\"\n",
                              "XDG_DOWNLOAD_DIR=\"/x\xf0" "a\"\n" })
    {
        ASSERT_TRUE (file.replaceWithData (line.data(), line.size()));
        EXPECT_EQ (knownDownloads(), "<none>") << line;
        EXPECT_EQ (dock::getUserDownloadsDirectory(), home.getChildFile ("Downloads")) << line;
    }
    file.deleteFile();
}

TEST (InstallerRules, UserDownloadsFolderOnThisSystem)
{
    const auto home = testenv::fakeHome();
    {
        // Named but missing: the profile's Downloads, which is not created.
        UserDirsFile dirs ("XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
        EXPECT_EQ (dock::getUserDownloadsDirectory(), home.getChildFile ("Downloads"));
        EXPECT_FALSE (home.getChildFile ("Downloads").exists());

        home.getChildFile ("Fetched").createDirectory();
        EXPECT_EQ (dock::getUserDownloadsDirectory(), home.getChildFile ("Fetched"));
        home.getChildFile ("Fetched").deleteRecursively();
    }
    EXPECT_EQ (dock::getUserDownloadsDirectory(), home.getChildFile ("Downloads"));
}

namespace
{
/** Collects what is written to the current logger while it is installed. */
struct CapturingLogger : juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }
    juce::CriticalSection lock;
    juce::StringArray lines;
};
} // namespace

TEST (InstallerRules, LogLinesOnlyWhileALoggerIsSet)
{
    dock::logInstall ("nobody hears this");
    CapturingLogger log;
    dock::logInstall ("bromvex 2.1.0 done: Update ready");
    EXPECT_EQ (log.lines, juce::StringArray ("[install] bromvex 2.1.0 done: Update ready"));
}
