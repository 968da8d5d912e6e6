// The service and app tests built for Windows and run under Wine. Wine gives the Win32 calls the
// program makes, but not every outside part a test leans on: those tests are skipped, each with
// the reason.
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>


namespace
{
// A group of tests that cannot run under Wine, together with the one reason printed when any of
// them is skipped.
struct WineGap
{
    const char* patterns;   // wildcard patterns of full test names, separated by colons
    const char* reason;
};

// Each entry's patterns are matched against "Suite.Name"; a "*" covers a whole suite, as in
// "UrlLauncher.*" or "InstanceLock.*".
const WineGap wineGaps[] = {
    { "PluginScan.SymbolicLinksToBundlesAreFoundByTheirLinkPath:Uninstall.PlanSortsCopiesByScopeAndNotesSkippedBundles:"
      "Uninstall.GuardGivesTheFirstFailingReason:Uninstall.EveryOutcomeHasItsMessage:"
      "Uninstall.BundleThatIsALinkIsSkippedAndItsTargetUntouched:Uninstall.LinkInsideAUserBundleIsRemovedNotFollowed",
      "Wine 8 makes no symbolic links: CreateSymbolicLinkW answers TRUE and creates nothing" },
    { "PluginScan.PlistThatIsAPipeIsNotOpened", "the test makes a named pipe with mkfifo, a Linux program" },
    { "Juce8ThreadPool.ThreadCarriesTheGivenName:Juce8ThreadPool.IdleThreadSleepsUntilWorkArrives:"
      "Juce8ThreadPool.JobOutlivingTheDestructorsWaitsFinishesAndItsThreadEnds:CatalogClient.WorkerThreadIsNamedAndEndsWithTheClient",
      "the test reads the threads' names and states from /proc" },
    { "Juce8ThreadPool.ProcessEndsOnlyAfterAJobThatOutlivedItsPool",
      "the test starts itself again through /proc/self/exe and env, Linux programs" },
    { "PluginScan.BundleNamedInBytesThatAreNotUtf8IsPassedOver",
      "file names and environment bytes that are not UTF-8 are a Linux matter: Windows names are UTF-16" },
    { "DataDirectory.LiesInTheLocalDataFolderAndIsCreated:PluginScan.PluginFoldersAreVst3PlacesWithSystemFoldersFirst:"
      "InstallerRules.XdgDownloadFolderIsReadWithHomeExpanded:InstallerRules.UserDownloadsFolderOnThisSystem:"
      "InstallerRules.XdgDownloadFolderInBytesThatAreNotUtf8IsNoFolder",
      "the test asserts the Linux places (XDG_DATA_HOME, the XDG user folders, the VST3 folders of Linux); the Win32KnownFolders tests cover the Windows known folders" },
    { "GetState.CatalogueEntriesMascotsInstallStateAndOrphans:NativeBridge.UninstallRemovesAUserCopyAndAnswersWithItsResult",
      "the test puts plug-ins into ~/.vst3 of its fake home, the Linux user folder; on Windows the user's VST3 folder is a known "
      "folder of the Wine prefix (the Win32KnownFolders tests cover it)" },
    { "UrlLauncher.*",
      "the test puts a stand-in xdg-open, the Linux opener, first in PATH; a Windows program hands the address to "
      "ShellExecuteW, whose web handler under Wine is the host's own browser" },
    { "InstanceLock.*",
      "the test holds the Linux lock file (flock, mkfifo); a Windows program is kept to one copy by JUCE's named mutex, "
      "which the program test windows.program.WithoutARuntimeTheWindowIsEmptyKeepsOneInstanceAndCloses checks" },
    { "UpdateDelivery.CopiesIntoDownloadsReplacingASameNamedFile:SelfUpdaterJob.DownloadBecomesReadyAndApplyHandsItToTheUser:"
      "SelfUpdaterJob.CopyFailureThenNoUpdateReady",
      "the test's Downloads folder is its fake home's; on Windows it is the known folder of the Wine prefix" },
};

class WineGapListener : public testing::EmptyTestEventListener
{
    // For each starting test, the patterns of every entry are split at colons, with no quote
    // characters, and matched case-sensitively. The first match skips the test with that entry's
    // reason, and GTEST_SKIP returns from this handler, so no later entry is looked at.
    void OnTestStart (const testing::TestInfo& info) override
    {
        const auto name = std::string (info.test_suite_name()) + "." + info.name();
        for (const auto& gap : wineGaps)
            for (const auto& pattern : juce::StringArray::fromTokens (gap.patterns, ":", {}))
                if (juce::String (name).matchesWildcard (pattern, false))
                    GTEST_SKIP() << gap.reason;
    }
};
} // namespace

// InitGoogleTest runs first so that GoogleTest removes its own flags from argv and the listener is
// added before any test starts.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    // The listener list takes ownership of the listener, so it is never deleted here.
    testing::UnitTest::GetInstance()->listeners().Append (new WineGapListener());
    return testenv::runAllTestsInIsolation();
}
