// Rules whose result differs between Windows and Linux, each asserted as its own platform gives
// it: the Windows build of these tests runs under Wine with the Windows C runtime and JUCE's
// Windows file code.
#include "platform/Platform.h"
#include "services/AppInfo.h"
#include "services/FileReplace.h"
#include "services/Installer.h"
#include "services/PluginScan.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::TempFolder;

namespace
{
#ifdef _WIN32
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

const juce::String eAcute = juce::String::charToString ((juce::juce_wchar) 0x00e9);
} // namespace

TEST (PlatformRules, LetterOutsideAsciiInAFileNameFollowsThePlatformsCRuntime)
{
    // Windows' C runtime counts é as a letter; glibc's "C" locale does not.
    const auto name = dock::sanitiseFileName ("Caf" + eAcute + " Setup.exe");
    EXPECT_EQ (name, onWindows ? "Caf" + eAcute + " Setup.exe" : juce::String ("Caf Setup.exe"));
}

TEST (PlatformRules, FileReplacedOntoItsNameInAnotherLetterCase)
{
    TempFolder temp;
    const auto source = temp / "Setup.exe";
    ASSERT_TRUE (source.replaceWithText ("installer"));

    ASSERT_TRUE (dock::copyFileReplacing (source, temp / "SETUP.EXE"));

    // On Windows both names are one file, left as it was; on Linux the copy is a second file.
    EXPECT_EQ (source.loadFileAsString(), "installer");
    EXPECT_EQ ((temp / "SETUP.EXE").loadFileAsString(), "installer");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), onWindows ? 1 : 2);
}

TEST (PlatformRules, FileReplacedOntoItselfStays)
{
    TempFolder temp;
    const auto source = temp / "Setup.exe";
    ASSERT_TRUE (source.replaceWithText ("installer"));

    ASSERT_TRUE (dock::copyFileReplacing (source, source));
    EXPECT_EQ (source.loadFileAsString(), "installer");
}

TEST (PlatformRules, PluginFolderAndBundleNamedInAnotherLetterCase)
{
    TempFolder temp;
    const auto bundle = temp / "VST3/Zirplon.VST3";
    ASSERT_TRUE (bundle.getChildFile ("Contents").createDirectory().wasOk());
    ASSERT_TRUE (bundle.getChildFile ("Contents/Info.plist")
                     .replaceWithText ("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                       "  <key>CFBundleIdentifier</key>\n  <string>" + dock::bundleIdPrefix() + "zirplon</string>\n"
                                       "  <key>CFBundleShortVersionString</key>\n  <string>1.0</string>\n</dict>\n</plist>\n"));

    // The folder as written in lower case: the same folder on Windows, none on Linux.
    const auto found = dock::scanPluginFolders ({ { temp / "vst3", dock::PluginFormat::vst3, dock::PluginScope::system } }, {});
    if (onWindows)
    {
        ASSERT_EQ (found.size(), 1u);
        EXPECT_EQ (found[0].bundleId, dock::bundleIdPrefix() + "zirplon");
        EXPECT_TRUE (found[0].path.isDirectory());
    }
    else
    {
        EXPECT_TRUE (found.empty());
    }
}
