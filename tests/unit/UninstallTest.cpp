/*
 * Tests for uninstalling one plug-in: makePlan finds its bundles in the system and user plug-in
 * folders, checkBundleRemovable turns bundles away with a reason, user copies are deleted
 * directly, and a system copy is handed only to a registered uninstaller started elevated. All
 * system access goes through the callbacks of a dock::UninstallSystem; FakeSystem fills them from
 * a registry and an uninstaller outcome the test controls and records every read and start, while
 * Sandbox provides real plug-in folders in a temporary directory. Further tests check the message
 * and failure list of each outcome, that links and everything outside the plug-in folders survive,
 * and that jobs on the uninstall pool run one at a time, post results to the message thread and
 * are bounded at tear-down.
 */
#include "services/AppInfo.h"
#include "services/Uninstall.h"
#include "tests/support/PluginBundleFixture.h"
#include "tests/support/TestEnvironment.h"

#if JUCE_WINDOWS
 #include "tests/windows/Win32TestTools.h"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using testenv::TempFolder;

namespace juce
{
// Lets GoogleTest print a juce::File as its full path in failure messages; it sits in namespace
// juce so argument-dependent lookup finds it.
void PrintTo (const File& file, std::ostream* out) { *out << file.getFullPathName(); }
} // namespace juce

namespace
{
const juce::String displayName = "Bromvex 2";

// Built from the program's own prefix so the guard accepts it; bundles made with
// "com.other.bromvex2" or the upper-cased form are turned away as foreign.
juce::String bromvexId() { return dock::bundleIdPrefix() + "bromvex2"; }

/** A bundle folder whose Info.plist names this identifier; answers the bundle. */
juce::File makeBundle (const juce::File& bundle, const juce::String& bundleId, const juce::String& version = "2.1.0")
{
    return testenv::makePluginBundle (bundle, bundleId, version);
}

bool makeLink (const juce::File& link, const juce::File& target)
{
    // Creates link pointing at target, replacing whatever is already at link (the true argument).
    return target.createSymbolicLink (link, true);
}

/** A sandbox with a folder for all users, a folder of the user, and an uninstaller program. */
struct Sandbox
{
    TempFolder temp;
    // Only the folders returned by folders() count as plug-in folders; everything else under temp
    // lies outside them.
    juce::File systemFolder = temp / "Common Files/VST3";
    juce::File userFolder = temp / "Local/Programs/Common/VST3";
    juce::File uninstaller = temp / "Program Files/VANTO/Bromvex 2/unins000.exe";

    Sandbox()
    {
        systemFolder.createDirectory();
        userFolder.createDirectory();
        uninstaller.create();
        // The uninstaller must exist as a file with content, because starting a command requires
        // its program to be an existing file.
        uninstaller.replaceWithText ("MZ");
    }

    // The system folder is listed first and the user folder second, both for VST3.
    std::vector<dock::PluginFolder> folders() const
    {
        return { { systemFolder, dock::PluginFormat::vst3, dock::PluginScope::system },
                 { userFolder, dock::PluginFormat::vst3, dock::PluginScope::user } };
    }

    // Each copy is a bundle holding the test identifier and the default version, made under the
    // given name.
    juce::File systemCopy (const juce::String& name = "Bromvex 2.vst3") const { return makeBundle (systemFolder.getChildFile (name), bromvexId()); }
    juce::File userCopy (const juce::String& name = "Bromvex 2.vst3") const { return makeBundle (userFolder.getChildFile (name), bromvexId()); }

    // Quoted path then "/SILENT": the sandbox path contains blanks, so only the quoted form splits
    // into the whole program path.
    juce::String quotedCommand() const { return "\"" + uninstaller.getFullPathName() + "\" /SILENT"; }
};

/** Registrations and an uninstaller start supplied by the test; shared with the jobs that use it. */
struct FakeSystem
{
    struct Entry
    {
        juce::String subKey;
        std::optional<dock::UninstallEntry> values;
    };

    // Starts as an empty list; setting it to std::nullopt makes registrationNames report that the
    // uninstall key cannot be opened.
    std::optional<std::vector<Entry>> registry = std::vector<Entry>();
    // Returned by every start, so a test picks how the fake uninstaller ends.
    int outcome = dock::uninstallerRun::ran;
    // Runs inside startElevated after the start has been recorded, so it can delete the system
    // copy or block the job thread.
    std::function<void()> whileRunning; // what "the uninstaller" does before it ends

    // Guards subKeysRead and starts, which the callbacks fill from the uninstall pool's thread
    // when a job runs there.
    std::mutex lock;
    juce::StringArray subKeysRead;
    juce::StringArray starts; // "program|parameters|timeout"

    void registerUninstaller (const juce::String& command, const juce::String& name = displayName,
                              const juce::String& publisher = dock::companyName)
    {
        // Subkeys are numbered by position and end in "_is1", the form the lookup reads; the first
        // one added is "{0}_is1", the second "{1}_is1".
        registry->push_back ({ "{" + juce::String (registry->size()) + "}_is1", dock::UninstallEntry { publisher, name, command } });
    }

    // Every callback holds its own copy of the shared pointer, so the fake stays alive as long as
    // any copy of the returned system does, on whichever thread runs it.
    static dock::UninstallSystem hooks (std::shared_ptr<FakeSystem> fake, std::vector<dock::PluginFolder> folders)
    {
        dock::UninstallSystem system;
        system.pluginFolders = [folders] { return folders; };

        // Lists subkey names only, without their values, so the lookup can skip names before
        // opening them.
        system.registrationNames = [fake]() -> std::optional<juce::StringArray> {
            if (! fake->registry)
                return std::nullopt;
            juce::StringArray names;
            for (const auto& entry : *fake->registry)
                names.add (entry.subKey);
            return names;
        };

        // Records each subkey opened, in order, so a test can see which entries the lookup read
        // and where it stopped.
        system.readRegistration = [fake] (const juce::String& subKey) -> std::optional<dock::UninstallEntry> {
            const std::lock_guard<std::mutex> guard (fake->lock);
            fake->subKeysRead.add (subKey);
            for (const auto& entry : *fake->registry)
                if (entry.subKey == subKey)
                    return entry.values;
            return std::nullopt;
        };

        // The start is recorded before whileRunning runs, so a start counts even while
        // whileRunning blocks.
        system.startElevated = [fake] (const juce::String& program, const juce::String& parameters, int timeoutMs) {
            {
                const std::lock_guard<std::mutex> guard (fake->lock);
                fake->starts.add (program + "|" + parameters + "|" + juce::String (timeoutMs));
            }
            if (fake->whileRunning)
                fake->whileRunning();
            // Passes back whatever outcome the test set, including values outside the known ones.
            return fake->outcome;
        };
        return system;
    }
};

// Full paths in the given order, for comparison with a result's failure list.
juce::StringArray paths (std::initializer_list<juce::File> files)
{
    juce::StringArray list;
    for (const auto& file : files)
        list.add (file.getFullPathName());
    return list;
}

/** Every file and folder below a folder, links listed but not entered. */
juce::StringArray treeBelow (const juce::File& folder)
{
    // Sorted so two snapshots taken at different times compare equal; FollowSymlinks::no keeps
    // links to "/" or to the sandbox itself from being walked.
    juce::StringArray list;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                             juce::File::FollowSymlinks::no))
        list.add (entry.getFile().getFullPathName());
    list.sort (false);
    return list;
}

/** Makes one file inside a bundle impossible to delete, so the bundle cannot be deleted whole.
    Windows: the file is held open without sharing deletion. Linux: root ignores permissions, so the
    immutable flag is used there. */
#if JUCE_WINDOWS
struct UndeletableFile
{
    // Holds the file through win32test::PinnedFile; holds reports whether that worked.
    explicit UndeletableFile (const juce::File& file) : pin (file.getFullPathName().toWideCharPointer()) {}
    bool holds() const { return pin.holds(); }
    win32test::PinnedFile pin;
};
#else
struct UndeletableFile
{
    juce::File file;
    bool immutable = false;

    // Tries chattr +i first, waiting up to 10 s; when it does not start or does not exit with 0,
    // falls back to making the parent folder read-only, which blocks deletion for a user that
    // honours permissions.
    explicit UndeletableFile (const juce::File& f) : file (f)
    {
        juce::ChildProcess chattr;
        if (chattr.start (juce::StringArray { "chattr", "+i", file.getFullPathName() }, 0))
        {
            chattr.waitForProcessToFinish (10000);
            immutable = chattr.getExitCode() == 0;
        }
        if (! immutable)
            file.getParentDirectory().setReadOnly (true);
    }

    // Clears the immutable flag if it was set, then always restores write access to the parent so
    // the temporary folder can be removed afterwards.
    ~UndeletableFile()
    {
        if (immutable)
        {
            juce::ChildProcess chattr;
            if (chattr.start (juce::StringArray { "chattr", "-i", file.getFullPathName() }, 0))
                chattr.waitForProcessToFinish (10000);
        }
        file.getParentDirectory().setReadOnly (false);
    }

    // Probes with a sibling file: if it cannot be created the folder is locked, if it cannot be
    // deleted removal is blocked, and otherwise only a successful chattr counts; the tests skip
    // when this returns false.
    bool holds() const
    {
        const auto probe = file.getSiblingFile ("probe");
        if (! probe.create().wasOk())
            return true;
        return ! probe.deleteFile() || immutable;
    }
};
#endif
} // namespace

//==============================================================================
TEST (Uninstall, PlanSortsCopiesByScopeAndNotesSkippedBundles)
{
    Sandbox box;
    const auto system = box.systemCopy();
    const auto user = box.userCopy();
    const auto userUpper = box.userCopy ("Bromvex 2 Copy.VST3");
    const auto otherMaker = makeBundle (box.userFolder.getChildFile ("Other.vst3"), "com.other.bromvex2");
    const auto outside = makeBundle (box.temp / "elsewhere/Bromvex 2.vst3", bromvexId());
    ASSERT_TRUE (makeLink (box.userFolder.getChildFile ("Linked.vst3"), outside));

    // Only reads: the later checks confirm every bundle is still in place.
    const auto plan = dock::Uninstall::makePlan (bromvexId(), box.folders());

    EXPECT_EQ (plan.systemCopies, std::vector<juce::File> { system });
    // The order of two copies in one folder is the file system's listing order.
    std::vector<juce::File> users = plan.userCopies, expectedUsers { user, userUpper };
    std::sort (users.begin(), users.end());
    std::sort (expectedUsers.begin(), expectedUsers.end());
    EXPECT_EQ (users, expectedUsers);
    EXPECT_EQ (plan.skipped, juce::StringArray (box.userFolder.getChildFile ("Linked.vst3").getFullPathName() + " (is a link, not a plug-in)"));
    EXPECT_TRUE (otherMaker.exists());
    EXPECT_TRUE (system.exists() && user.exists()); // a plan changes nothing
}

// checkBundleRemovable returns false and sets reason to the first check that fails; on success it
// leaves reason untouched, shown by the preset "left alone". A ".component" bundle in the system
// folder is accepted too, so the suffix check is not limited to ".vst3".
TEST (Uninstall, GuardGivesTheFirstFailingReason)
{
    Sandbox box;
    const auto folders = box.folders();
    const auto good = box.userCopy();
    const auto outsideBundle = makeBundle (box.temp / "elsewhere/Bromvex 2.vst3", bromvexId());
    ASSERT_TRUE (makeLink (box.userFolder.getChildFile ("Link.vst3"), outsideBundle));
    ASSERT_TRUE (makeLink (box.userFolder.getChildFile ("Dangling.vst3"), box.temp / "gone.vst3"));
    makeBundle (box.userFolder.getChildFile ("Bromvex 2.dll"), bromvexId());
    makeBundle (box.userFolder.getChildFile ("sub/Deep.vst3"), bromvexId());
    box.userFolder.getChildFile ("Empty.vst3").createDirectory();
    box.userFolder.getChildFile ("Flat.vst3").replaceWithText ("a file, not a bundle");
    makeBundle (box.userFolder.getChildFile ("Other.vst3"), "com.other.bromvex2");
    makeBundle (box.userFolder.getChildFile ("Shout.vst3"), bromvexId().toUpperCase());
    const auto upper = makeBundle (box.userFolder.getChildFile ("Capitals.VST3"), bromvexId());
    const auto component = makeBundle (box.systemFolder.getChildFile ("Bromvex 2.component"), bromvexId());

    // A map can hold each reason only once, so cases that share a reason with these go in the
    // vector below.
    const std::map<juce::String, juce::File> refusals {
        { "not there any more", box.userFolder.getChildFile ("Missing.vst3") },
        { "is a link, not a plug-in", box.userFolder.getChildFile ("Link.vst3") },
        { "not a plug-in bundle", box.userFolder.getChildFile ("Bromvex 2.dll") },
        { "not in a plug-in folder", box.userFolder.getChildFile ("sub/Deep.vst3") },
        { "cannot be read", box.userFolder.getChildFile ("Empty.vst3") },
        { "not a VANTO plug-in", box.userFolder.getChildFile ("Other.vst3") },
    };
    for (const auto& [expected, bundle] : refusals)
    {
        juce::String reason;
        EXPECT_FALSE (dock::checkBundleRemovable (bundle, folders, reason)) << bundle.getFullPathName();
        EXPECT_EQ (reason, expected) << bundle.getFullPathName();
    }

    // A dangling link is still reported as a link, an empty juce::File as gone, a plain file with
    // a bundle name as unreadable, and an identifier differing only in case as foreign.
    const std::vector<std::pair<juce::File, juce::String>> moreRefusals {
        { juce::File(), "not there any more" },
        { box.userFolder.getChildFile ("Dangling.vst3"), "is a link, not a plug-in" },
        { outsideBundle, "not in a plug-in folder" },
        { box.userFolder.getChildFile ("Flat.vst3"), "cannot be read" },
        { box.userFolder.getChildFile ("Shout.vst3"), "not a VANTO plug-in" },
    };
    for (const auto& [bundle, expected] : moreRefusals)
    {
        juce::String reason;
        EXPECT_FALSE (dock::checkBundleRemovable (bundle, folders, reason)) << bundle.getFullPathName();
        EXPECT_EQ (reason, expected) << bundle.getFullPathName();
    }

    for (const auto& bundle : { good, upper, component })
    {
        juce::String reason = "left alone";
        EXPECT_TRUE (dock::checkBundleRemovable (bundle, folders, reason)) << bundle.getFullPathName();
        EXPECT_EQ (reason, "left alone");
    }
}

//==============================================================================
struct MessageRow
{
    const char* situation;
    int userCopies;
    bool systemCopy;
    bool registered;
    // False registers the path without quotes, which splitting cuts at the first blank of the
    // sandbox path, so nothing starts.
    bool commandStarts;
    int outcome;
    bool uninstallerRemovesCopy;
    bool ok;
    bool cancelled;
    int removed;
    const char* message;
    // When true the system copy's path, followed by systemNote, heads the failure list.
    bool systemPathInFailed;
    const char* systemNote;
};

// Each row builds its own sandbox and fake. For "ran, copy gone" one user copy is deleted directly
// and the fake uninstaller deletes the system copy, so removed is 2; for "refused" the user copy
// is still deleted (removed 1) but the result is cancelled and not ok.
TEST (Uninstall, EveryOutcomeHasItsMessage)
{
    using namespace dock::uninstallerRun;
    const MessageRow rows[] = {
        { "no copy found", 0, false, true, true, ran, false, false, false, 0, "Nothing to remove", false, "" },
        { "no registration", 1, true, false, true, ran, false, true, false, 1,
          "The system copy was not installed by a VANTO setup - remove it by hand", true, " (no uninstaller registered)" },
        { "no registration, no user copy", 0, true, false, true, ran, false, false, false, 0,
          "The system copy was not installed by a VANTO setup - remove it by hand", true, " (no uninstaller registered)" },
        { "refused", 1, true, true, true, refused, false, false, true, 1,
          "Cancelled - nothing was removed from the system folder", false, "" },
        { "did not start", 1, true, true, true, notStarted, false, true, false, 1, "The uninstaller could not be started", true, "" },
        { "unquoted path with blanks", 0, true, true, false, ran, true, false, false, 0, "The uninstaller could not be started", true, "" },
        { "ran, copy still there", 1, true, true, true, ran, false, true, false, 1, "The uninstaller ran, but a copy is still there", true, "" },
        { "ran, copy gone", 1, true, true, true, ran, true, true, false, 2, "Bromvex 2 removed (2 copies)", false, "" },
        { "ran, only copy gone", 0, true, true, true, ran, true, true, false, 1, "Bromvex 2 removed (1 copy)", false, "" },
        { "two user copies", 2, false, false, true, ran, false, true, false, 2, "Bromvex 2 removed (2 copies)", false, "" },
        { "one user copy", 1, false, false, true, ran, false, true, false, 1, "Bromvex 2 removed (1 copy)", false, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.situation);
        Sandbox box;
        auto fake = std::make_shared<FakeSystem>();

        std::vector<juce::File> users;
        for (int i = 0; i < row.userCopies; ++i)
            users.push_back (box.userCopy ("Bromvex 2 (" + juce::String (i) + ").vst3"));
        const auto system = row.systemCopy ? box.systemCopy() : juce::File();

        // Every row also has one bundle the guard turns away: its note ends the failure list.
        const auto outside = makeBundle (box.temp / "elsewhere/Bromvex 2.vst3", bromvexId());
        const auto link = box.userFolder.getChildFile ("Linked.vst3");
        ASSERT_TRUE (makeLink (link, outside));
        const auto skippedNote = link.getFullPathName() + " (is a link, not a plug-in)";

        if (row.registered)
            fake->registerUninstaller (row.commandStarts ? box.quotedCommand() : box.uninstaller.getFullPathName() + " /SILENT");
        fake->outcome = row.outcome;
        if (row.uninstallerRemovesCopy)
            fake->whileRunning = [system] { system.deleteRecursively(); };

        // carryOut does the whole run on the calling thread and returns the result.
        const auto result = dock::Uninstall::carryOut (bromvexId(), displayName, FakeSystem::hooks (fake, box.folders()));

        EXPECT_EQ (result.ok, row.ok);
        EXPECT_EQ (result.cancelled, row.cancelled);
        EXPECT_EQ (result.removed, row.removed);
        EXPECT_EQ (result.message, row.message);

        // The failure list holds the system path with its note first when expected, then always
        // the note for the link.
        juce::StringArray expectedFailed;
        if (row.systemPathInFailed)
            expectedFailed.add (system.getFullPathName() + row.systemNote);
        expectedFailed.add (skippedNote);
        EXPECT_EQ (result.failed, expectedFailed);

        for (const auto& user : users)
            EXPECT_FALSE (user.exists());
        EXPECT_TRUE (outside.getChildFile ("Contents/Info.plist").existsAsFile());
        EXPECT_TRUE (link.isSymbolicLink());

        // Only "the uninstaller" removes a system copy; the manager never deletes one itself.
        const bool expectStart = row.systemCopy && row.registered && row.commandStarts;
        if (row.systemCopy)
        {
            // The system copy is gone only when the uninstaller was started and the fake deleted
            // it.
            EXPECT_EQ (system.isDirectory(), ! (expectStart && row.uninstallerRemovesCopy));
        }
        EXPECT_EQ (fake->starts.size(), expectStart ? 1 : 0);
        if (expectStart)
        {
            // Program and "/SILENT" come from splitting the quoted command, and 300000 is the
            // timeout in milliseconds passed to the start.
            EXPECT_EQ (fake->starts[0], box.uninstaller.getFullPathName() + "|/SILENT|300000");
        }
    }
}

// A user copy that cannot be deleted whole counts as not removed, and its failure entry is the
// bare path without a note.
TEST (Uninstall, UserCopyThatCannotBeDeletedWholeIsReported)
{
    Sandbox box;
    const auto user = box.userCopy();
    UndeletableFile pinned (user.getChildFile ("Contents/x86_64-linux/plugin.so"));
    if (! pinned.holds())
        GTEST_SKIP() << "no way to make a file undeletable here";

    const auto result = dock::Uninstall::carryOut (bromvexId(), displayName,
                                                   FakeSystem::hooks (std::make_shared<FakeSystem>(), box.folders()));
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.removed, 0);
    EXPECT_EQ (result.message, "Nothing was removed");
    EXPECT_EQ (result.failed, paths ({ user }));
}

// A bundle without its own Info.plist does not show up in the failure list; the registered
// uninstaller runs, but the fake leaves the system copy, so its path appears with no note.
TEST (Uninstall, FailedListKeepsItsOrder)
{
    Sandbox box;
    const auto user = box.userCopy();
    const auto system = box.systemCopy();
    makeBundle (box.userFolder.getChildFile ("Empty.vst3/Contents/Resources"), "ignored");
    box.userFolder.getChildFile ("Empty.vst3/Contents/Info.plist").deleteFile();
    UndeletableFile pinned (user.getChildFile ("Contents/x86_64-linux/plugin.so"));
    if (! pinned.holds())
        GTEST_SKIP() << "no way to make a file undeletable here";

    auto fake = std::make_shared<FakeSystem>();
    fake->registerUninstaller (box.quotedCommand());
    const auto result = dock::Uninstall::carryOut (bromvexId(), displayName, FakeSystem::hooks (fake, box.folders()));

    // user copies not deleted, then system entries, then skipped notes
    EXPECT_EQ (result.failed, paths ({ user, system }));
    EXPECT_EQ (result.message, "The uninstaller ran, but a copy is still there");
    EXPECT_FALSE (result.ok);
}

//==============================================================================
TEST (Uninstall, RegistrationIsMatchedByNameThenPublisherThenCommand)
{
    auto fake = std::make_shared<FakeSystem>();
    auto add = [&] (const char* key, const char* publisher, const char* name, const char* command) {
        fake->registry->push_back ({ key, dock::UninstallEntry { publisher, name, command } });
    };
    add ("A_is1", "VANTO GmbH", "Bromvex 2 Lite", "a.exe");
    add ("B_is1", "VANTO GmbH", "Bromvex 20", "b.exe");
    add ("C_is1", "VANTO GmbH", "bromvex 2", "c.exe");
    add ("D_is1", "VANTO GmbH", "Bromvex 2 ", "d.exe");
    add ("E_is1", "Other GmbH", "Bromvex 2", "e.exe");
    add ("F_is1", "VANTO GmbH", "Bromvex 2", "");
    add ("G", "VANTO GmbH", "Bromvex 2", "g.exe");
    add ("H_IS1", "VANTO GmbH", "Bromvex 2", "h.exe");
    fake->registry->push_back ({ "I_is1", std::nullopt }); // cannot be opened
    add ("J_is1", "vanto gmbh", "Bromvex 2", "j.exe");
    add ("K_is1", "VANTO GmbH", "Bromvex 2 2.1.0", "\"C:\\Program Files\\k.exe\" /SILENT");
    add ("L_is1", "VANTO GmbH", "Bromvex 2", "l.exe");

    const auto found = dock::findRegisteredUninstaller (displayName, FakeSystem::hooks (fake, {}));
    EXPECT_EQ (found.displayName, "Bromvex 2 2.1.0");
    EXPECT_EQ (found.command, "\"C:\\Program Files\\k.exe\" /SILENT");
    // The record of reads shows the filtering by subkey name happens before opening, and that
    // reading stops at the match.
    EXPECT_EQ (fake->subKeysRead, juce::StringArray ({ "A_is1", "B_is1", "C_is1", "D_is1", "E_is1", "F_is1", "I_is1", "J_is1", "K_is1" }));
}

// A registered name matches only when it equals the display name or adds one blank and a version
// starting with a digit; case counts, and a trailing blank, two blanks or a "v" before the version
// fail.
TEST (Uninstall, DisplayNameMatchTable)
{
    const std::vector<std::pair<const char*, bool>> table {
        { "Bromvex 2", true }, { "Bromvex 2 2.1.0", true }, { "Bromvex 2 2", true },
        { "Bromvex 2 Lite", false }, { "Bromvex 20", false }, { "bromvex 2", false }, { "Bromvex 2 ", false },
        { "Bromvex 2  2.1", false }, { "Bromvex 2 v2", false }, { "Bromvex", false }, { "", false },
    };
    for (const auto& [registered, matches] : table)
    {
        auto fake = std::make_shared<FakeSystem>();
        fake->registerUninstaller ("x.exe", registered);
        const auto found = dock::findRegisteredUninstaller (displayName, FakeSystem::hooks (fake, {}));
        EXPECT_EQ (found.command.isNotEmpty(), matches) << '"' << registered << '"';
        // displayName stays empty when nothing matched.
        EXPECT_EQ (found.displayName, matches ? juce::String (registered) : juce::String()) << registered;
    }
}

TEST (Uninstall, NoRegistrationsOrAnEmptyNameFindNothing)
{
    auto fake = std::make_shared<FakeSystem>();
    // With the key unreadable the lookup gives an empty command.
    fake->registry = std::nullopt; // the uninstall key cannot be opened
    EXPECT_TRUE (dock::findRegisteredUninstaller (displayName, FakeSystem::hooks (fake, {})).command.isEmpty());

    auto blank = std::make_shared<FakeSystem>();
    blank->registerUninstaller ("x.exe", "");
    // An empty display name matches nothing, not even an entry registered with an empty name.
    EXPECT_TRUE (dock::findRegisteredUninstaller ("", FakeSystem::hooks (blank, {})).command.isEmpty());

    // This platform keeps no registrations and starts nothing elevated.
    EXPECT_TRUE (dock::findRegisteredUninstaller (displayName, dock::UninstallSystem::platformDefault()).command.isEmpty());
    Sandbox box;
    // The one-argument runUninstaller uses the platform default, which starts nothing here even
    // for a startable quoted command.
    EXPECT_EQ (dock::runUninstaller (box.quotedCommand()), dock::uninstallerRun::notStarted);
}

// Quoted commands take the text inside the quotes as the program and the rest, trimmed, as
// parameters; an unclosed quote makes the rest the program; an unquoted command splits at the
// first blank. A start happens only for an absolute path to an existing file, not a folder, and a
// leading blank is not trimmed away.
TEST (Uninstall, CommandIsSplitIntoProgramAndParameters)
{
    Sandbox box;
    const auto program = box.uninstaller.getFullPathName();
    const auto plain = box.temp / "unins001.exe";
    plain.replaceWithText ("MZ");

    struct Row
    {
        juce::String command;
        juce::String started; // empty: nothing may start
    };
    const std::vector<Row> rows {
        { "\"" + program + "\" /SILENT", program + "|/SILENT" },
        { "\"" + program + "\"   /VERYSILENT /NORESTART  ", program + "|/VERYSILENT /NORESTART" },
        { "\"" + program + "\"", program + "|" },
        { "\"" + program, program + "|" },
        { plain.getFullPathName() + " /S", plain.getFullPathName() + "|/S" },
        { plain.getFullPathName(), plain.getFullPathName() + "|" },
        { program + " /SILENT", {} },                                 // cut at the blank inside the path
        { "\"" + box.uninstaller.getParentDirectory().getFullPathName() + "\" /S", {} }, // a folder
        { "\"" + program + ".missing\" /S", {} },
        { "unins000.exe /S", {} },                                    // a relative name is never looked up
        { " \"" + program + "\" /S", {} },                            // the command is not trimmed
        { {}, {} },
    };

    for (const auto& row : rows)
    {
        auto fake = std::make_shared<FakeSystem>();
        // The two-argument form uses the fake, so starts are recorded instead of run.
        const int outcome = dock::runUninstaller (row.command, FakeSystem::hooks (fake, {}));
        if (row.started.isEmpty())
        {
            EXPECT_EQ (outcome, dock::uninstallerRun::notStarted) << row.command;
            EXPECT_TRUE (fake->starts.isEmpty()) << row.command;
        }
        else
        {
            EXPECT_EQ (outcome, dock::uninstallerRun::ran) << row.command;
            EXPECT_EQ (fake->starts, juce::StringArray (row.started + "|300000")) << row.command;
        }
    }

    // splitUninstallCommand only splits, without checking that the program exists; the unquoted
    // example shows the cut at the first blank.
    juce::String programPart, parameters;
    dock::splitUninstallCommand ("\"C:\\Program Files\\VANTO\\unins000.exe\" /SILENT", programPart, parameters);
    EXPECT_EQ (programPart, "C:\\Program Files\\VANTO\\unins000.exe");
    EXPECT_EQ (parameters, "/SILENT");
    dock::splitUninstallCommand ("C:\\Program Files\\VANTO\\unins000.exe /SILENT", programPart, parameters);
    EXPECT_EQ (programPart, "C:\\Program");
    EXPECT_EQ (parameters, "Files\\VANTO\\unins000.exe /SILENT");
}

// Known outcomes pass through unchanged; any other value from the start, here 7, becomes
// notStarted.
TEST (Uninstall, RefusalAndFailureOutcomesPassThrough)
{
    Sandbox box;
    for (const int outcome : { dock::uninstallerRun::ran, dock::uninstallerRun::refused, dock::uninstallerRun::notStarted, 7 })
    {
        auto fake = std::make_shared<FakeSystem>();
        fake->outcome = outcome;
        const int expected = outcome == 7 ? dock::uninstallerRun::notStarted : outcome;
        EXPECT_EQ (dock::runUninstaller (box.quotedCommand(), FakeSystem::hooks (fake, {})), expected);
    }
}

//==============================================================================
TEST (Uninstall, BundleThatIsALinkIsSkippedAndItsTargetUntouched)
{
    Sandbox box;
    const auto target = makeBundle (box.temp / "elsewhere/Bromvex 2.vst3", bromvexId());
    const auto before = treeBelow (target);
    ASSERT_TRUE (makeLink (box.userFolder.getChildFile ("Bromvex 2.vst3"), target));
    ASSERT_TRUE (makeLink (box.systemFolder.getChildFile ("Bromvex 2.vst3"), target));

    auto fake = std::make_shared<FakeSystem>();
    fake->registerUninstaller (box.quotedCommand());
    const auto result = dock::Uninstall::carryOut (bromvexId(), displayName, FakeSystem::hooks (fake, box.folders()));

    EXPECT_EQ (result.message, "Nothing to remove");
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.removed, 0);
    EXPECT_EQ (result.failed.size(), 2);
    for (const auto& note : result.failed)
        EXPECT_TRUE (note.endsWith (" (is a link, not a plug-in)")) << note;
    EXPECT_TRUE (fake->starts.isEmpty());
    EXPECT_EQ (treeBelow (target), before);
    EXPECT_TRUE (box.userFolder.getChildFile ("Bromvex 2.vst3").isSymbolicLink());
}

// Links inside a user bundle are removed as links: the folder and file they point to keep their
// content, a dangling one causes no failure, and the bundle itself counts as one removed copy.
TEST (Uninstall, LinkInsideAUserBundleIsRemovedNotFollowed)
{
    Sandbox box;
    const auto user = box.userCopy();
    const auto outsideFolder = box.temp / "precious";
    outsideFolder.getChildFile ("keep/me.txt").create();
    outsideFolder.getChildFile ("keep/me.txt").replaceWithText ("keep");
    const auto outsideFile = box.temp / "precious.txt";
    outsideFile.replaceWithText ("keep");
    const auto before = treeBelow (outsideFolder);

    ASSERT_TRUE (makeLink (user.getChildFile ("Contents/Resources"), outsideFolder));
    ASSERT_TRUE (makeLink (user.getChildFile ("Contents/notes.txt"), outsideFile));
    ASSERT_TRUE (makeLink (user.getChildFile ("Contents/dangling"), box.temp / "nowhere"));

    const auto result = dock::Uninstall::carryOut (bromvexId(), displayName,
                                                   FakeSystem::hooks (std::make_shared<FakeSystem>(), box.folders()));
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.message, "Bromvex 2 removed (1 copy)");
    EXPECT_FALSE (user.exists());
    EXPECT_EQ (treeBelow (outsideFolder), before);
    EXPECT_EQ (outsideFile.loadFileAsString(), "keep");
    EXPECT_EQ (outsideFolder.getChildFile ("keep/me.txt").loadFileAsString(), "keep");
}

// The expected tree is the whole sandbox minus the two user copies, so anything else, including
// the system copy, link targets and the sandbox reached through links, must remain.
TEST (Uninstall, NothingOutsideThePluginFoldersIsEverDeleted)
{
    Sandbox box;
    // What a scan might turn up, from harmless to hostile.
    const auto outside = makeBundle (box.temp / "elsewhere/Bromvex 2.vst3", bromvexId());
    (box.temp / "elsewhere/readme.txt").replaceWithText ("keep");
    makeLink (box.userFolder.getChildFile ("A.vst3"), outside);
    makeLink (box.userFolder.getChildFile ("Up.vst3"), box.temp.folder);
    makeLink (box.userFolder.getChildFile ("Root.vst3"), juce::File ("/"));
    makeBundle (box.userFolder.getChildFile ("nested/Deep.vst3"), bromvexId());
    makeBundle (box.userFolder.getChildFile ("Bromvex.dll"), bromvexId());
    makeBundle (box.userFolder.getChildFile ("Foreign.vst3"), "com.other.bromvex2");
    const auto system = box.systemCopy();
    const auto user = box.userCopy();
    const auto withInnerLink = box.userCopy ("Inner.vst3");
    makeLink (withInnerLink.getChildFile ("Contents/up"), box.temp.folder);

    juce::StringArray expected;
    for (const auto& path : treeBelow (box.temp.folder))
        if (! path.startsWith (user.getFullPathName()) && ! path.startsWith (withInnerLink.getFullPathName()))
            expected.add (path);

    // The platform's own registrations (none here) and uninstaller start, the test's folders.
    auto system_ = dock::UninstallSystem::platformDefault();
    const auto folders = box.folders();
    system_.pluginFolders = [folders] { return folders; };
    const auto result = dock::Uninstall::carryOut (bromvexId(), displayName, system_);

    EXPECT_EQ (treeBelow (box.temp.folder), expected);
    // Two copies are removed, the plain user copy and the one holding a link back to the sandbox,
    // which is deleted without being followed.
    EXPECT_EQ (result.removed, 2);
    EXPECT_EQ (result.message, "The system copy was not installed by a VANTO setup - remove it by hand");
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.failed[0], system.getFullPathName() + " (no uninstaller registered)");
    // The link to "/" was not followed into the system's folders.
    EXPECT_TRUE (juce::File ("/bin").isDirectory());
}

//==============================================================================
TEST (Uninstall, JobPostsItsResultToTheMessageThread)
{
    Sandbox box;
    box.userCopy();
    auto pool = dock::makeUninstallPool();
    // The pool has exactly one thread, which is what keeps jobs one at a time.
    ASSERT_EQ (pool->getNumThreads(), 1);

    std::optional<dock::Uninstall::Result> received;
    bool onMessageThread = false;
    dock::Uninstall::start (pool, bromvexId(), displayName,
                            [&] (dock::Uninstall::Result result) {
                                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                received = result;
                            },
                            FakeSystem::hooks (std::make_shared<FakeSystem>(), box.folders()));

    EXPECT_FALSE (received.has_value()); // never called from start itself
    // Runs the message loop until the result arrives or 20 s pass, since the result is delivered
    // as a message.
    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return received.has_value(); }, 20000));
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (received->message, "Bromvex 2 removed (1 copy)");
    dock::deleteUninstallPool (pool);
    // deleteUninstallPool also sets the caller's pointer to null.
    EXPECT_TRUE (pool == nullptr);
}

namespace
{
/** A blocking uninstaller: each start waits until released, counting how many run at once. */
struct Gate
{
    std::atomic<int> running { 0 }, mostAtOnce { 0 }, started { 0 };
    juce::WaitableEvent release { true };

    void enter()
    {
        ++started;
        const int now = ++running;
        int seen = mostAtOnce.load();
        // Raises mostAtOnce to now only when now is larger; a failed compare_exchange_weak reloads
        // seen, so a concurrent larger value ends the loop. With two entries at once, now is 2 and
        // seen 1, so mostAtOnce becomes 2.
        while (now > seen && ! mostAtOnce.compare_exchange_weak (seen, now)) {}
        // Waits at most 60 s, so a test that never signals still finishes.
        release.wait (60000);
        --running;
    }
};

// Each job gets its own fake with a registered uninstaller, but every start blocks in the one
// shared gate.
dock::UninstallSystem gatedSystem (const Sandbox& box, std::shared_ptr<Gate> gate)
{
    auto fake = std::make_shared<FakeSystem>();
    fake->registerUninstaller (box.quotedCommand());
    fake->whileRunning = [gate] { gate->enter(); };
    return FakeSystem::hooks (fake, box.folders());
}
} // namespace

// With three jobs queued and the first blocked, no second start appears even after a pause; once
// released, the callbacks arrive in the order of start and never more than one uninstaller ran at
// once.
TEST (Uninstall, JobsRunOneAtATimeInTheirOrder)
{
    Sandbox box;
    box.systemCopy();
    auto gate = std::make_shared<Gate>();
    auto pool = dock::makeUninstallPool();

    juce::StringArray finished;
    for (const auto* name : { "first", "second", "third" })
        dock::Uninstall::start (pool, bromvexId(), displayName,
                                [&finished, name] (dock::Uninstall::Result) { finished.add (name); },
                                gatedSystem (box, gate));

    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return gate->started.load() == 1; }, 20000));
    juce::Thread::sleep (100); // room for a second thread to start a job, if there were one
    EXPECT_EQ (gate->started.load(), 1);
    gate->release.signal();

    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return finished.size() == 3; }, 20000));
    EXPECT_EQ (finished, juce::StringArray ({ "first", "second", "third" }));
    EXPECT_EQ (gate->mostAtOnce.load(), 1);
    dock::deleteUninstallPool (pool);
}

// Tear-down blocks until the running job's uninstaller returns, released here after 300 ms (250 ms
// allowed for timer slack), and the queued job never starts; the shared atomic counts callbacks
// that may still arrive after the pool is gone.
TEST (Uninstall, TeardownWaitsForTheRunningJobAndDropsQueuedOnes)
{
    Sandbox box;
    box.systemCopy();
    auto gate = std::make_shared<Gate>();
    auto pool = dock::makeUninstallPool();
    auto calls = std::make_shared<std::atomic<int>> (0);

    for (int i = 0; i < 2; ++i)
        dock::Uninstall::start (pool, bromvexId(), displayName, [calls] (dock::Uninstall::Result) { ++*calls; },
                                gatedSystem (box, gate));
    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return gate->started.load() == 1; }, 20000));

    std::thread releaser ([gate] { juce::Thread::sleep (300); gate->release.signal(); });
    const auto begin = juce::Time::getMillisecondCounterHiRes();
    dock::deleteUninstallPool (pool);
    const auto waited = juce::Time::getMillisecondCounterHiRes() - begin;
    releaser.join();

    EXPECT_GE (waited, 250.0); // it waited for the running uninstaller
    EXPECT_LT (waited, 20000.0);
    EXPECT_EQ (gate->started.load(), 1); // the queued job never ran
    // Pumps messages for 200 ms with a condition that never holds, so any callback already posted
    // is delivered before counting.
    testenv::pumpMessagesUntil ([] { return false; }, 200);
    EXPECT_LE (calls->load(), 1);
}

TEST (Uninstall, TeardownGivesUpOnAnUninstallerThatKeepsWaiting)
{
    Sandbox box;
    box.systemCopy();
    auto gate = std::make_shared<Gate>();
    auto pool = dock::makeUninstallPool();
    dock::Uninstall::start (pool, bromvexId(), displayName, [] (dock::Uninstall::Result) {}, gatedSystem (box, gate));
    ASSERT_TRUE (testenv::pumpMessagesUntil ([&] { return gate->started.load() == 1; }, 20000));

    // With a 300 ms limit in place of 30,000 ms, the pool's own waits (5,000 ms for the job, then
    // 500 ms per thread) bound the rest: the whole tear-down stays near 5.8 s.
    const auto begin = juce::Time::getMillisecondCounterHiRes();
    // The second argument replaces the usual limit on waiting for the uninstaller, in
    // milliseconds.
    dock::deleteUninstallPool (pool, 300);
    const auto waited = juce::Time::getMillisecondCounterHiRes() - begin;
    EXPECT_GE (waited, 300.0);
    EXPECT_LT (waited, 9000.0);
    // Tear-down gives up on the blocked start without ending it, so the fake uninstaller is still
    // running.
    EXPECT_EQ (gate->running.load(), 1); // the uninstaller itself is left alone

    // Lets the abandoned start finish so the gate is no longer waited on when the test ends.
    gate->release.signal();
    testenv::pumpMessagesUntil ([&] { return gate->running.load() == 0; }, 20000);
}
