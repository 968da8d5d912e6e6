/*
 * Exercises four Win32 platform calls with real system changes. Uninstall entries are seeded with
 * reg.exe in the 64-bit and 32-bit registry views and deleted again; only the 64-bit view may be
 * read, and values are read raw. runElevatedAndWait must wait for a cmd.exe that writes a marker
 * file. pathAttributes is tried on a folder, missing and empty paths, and a directory link.
 */
#include "platform/ElevatedProcess.h"
#include "platform/PathAttributes.h"
#include "platform/UninstallRegistry.h"
#include "platform/windows/WideText.h"
#include "tests/windows/Win32TestTools.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace
{
// The trailing backslash lets a sub-key name be appended directly.
const std::wstring uninstallKey = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool listed (const std::vector<std::string>& names, const std::string& name)
{
    return std::find (names.begin(), names.end(), name) != names.end();
}

// The key path is quoted because it contains spaces. view is "/reg:64" or "/reg:32" and picks
// which registry view reg.exe writes to. Answers reg.exe's exit code: 0 on success, -1 if it could
// not start.
int addValue (const std::wstring& subKey, const wchar_t* name, const wchar_t* type, const std::wstring& data, const wchar_t* view)
{
    return win32test::runCommand (L"reg.exe add \"" + uninstallKey + subKey + L"\" /v " + name + L" /t " + type
                              + L" /d \"" + data + L"\" /f " + view);
}

std::string tempFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW (MAX_PATH + 1, buffer);
    return platform::windows::toUtf8 (buffer);
}

// Builds a full path to a program in the system folder, so the test does not depend on the search
// path.
std::string systemProgram (const wchar_t* name)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetSystemDirectoryW (buffer, MAX_PATH + 1);
    return platform::windows::toUtf8 (buffer) + "\\" + platform::windows::toUtf8 (name);
}
} // namespace

TEST (Win32UninstallRegistry, OnlyThe64BitViewIsRead)
{
    const std::wstring key64 = L"PlugDockSmoke64_is1";
    const std::wstring key32 = L"PlugDockSmoke32_is1";

    EXPECT_TRUE (addValue (key64, L"Publisher", L"REG_SZ", L"VANTO GmbH", L"/reg:64") == 0) << "seeded the 64-bit entry";
    addValue (key64, L"DisplayName", L"REG_SZ", L"Bromvex 2 2.1.0", L"/reg:64");
    addValue (key64, L"QuietUninstallString", L"REG_EXPAND_SZ", L"\\\"%ProgramFiles%\\Bromvex\\unins000.exe\\\" /SILENT", L"/reg:64");
    EXPECT_TRUE (addValue (key32, L"Publisher", L"REG_SZ", L"VANTO GmbH", L"/reg:32") == 0) << "seeded the 32-bit entry";
    addValue (key32, L"DisplayName", L"REG_SZ", L"Bromvex 2", L"/reg:32");
    // A DisplayName of type REG_DWORD checks that a number value reads as an empty string rather
    // than failing the whole entry.
    addValue (L"PlugDockSmokeDword_is1", L"DisplayName", L"REG_DWORD", L"7", L"/reg:64");

    const auto names = platform::uninstallRegistrationNames();
    EXPECT_TRUE (names.has_value()) << "the uninstall key opens";
    EXPECT_TRUE (names && listed (*names, "PlugDockSmoke64_is1")) << "the 64-bit entry is listed";
    // The 32-bit entry has a sub-key name of its own, so its absence shows that the 32-bit view
    // was not read.
    EXPECT_TRUE (names && ! listed (*names, "PlugDockSmoke32_is1")) << "the 32-bit entry is not listed";

    const auto values = platform::readUninstallRegistration ("PlugDockSmoke64_is1");
    EXPECT_TRUE (values.has_value()) << "the 64-bit entry opens";
    EXPECT_TRUE (values && values->publisher == "VANTO GmbH") << "Publisher: " + (values ? values->publisher : "");
    EXPECT_TRUE (values && values->displayName == "Bromvex 2 2.1.0") << "DisplayName: " + (values ? values->displayName : "");
    EXPECT_TRUE (values && values->quietUninstallString == "\"%ProgramFiles%\\Bromvex\\unins000.exe\" /SILENT")
        << "an expandable command stays unexpanded: " + (values ? values->quietUninstallString : "");

    const auto dword = platform::readUninstallRegistration ("PlugDockSmokeDword_is1");
    EXPECT_TRUE (dword && dword->displayName.empty() && dword->publisher.empty()) << "a number value and missing values read as empty";
    EXPECT_TRUE (! platform::readUninstallRegistration ("PlugDockSmoke32_is1")) << "the 32-bit entry does not open in the 64-bit view";
    EXPECT_TRUE (! platform::readUninstallRegistration ("PlugDockSmokeMissing_is1")) << "a missing sub-key does not open";

    win32test::runCommand (L"reg.exe delete \"" + uninstallKey + key64 + L"\" /f /reg:64");
    win32test::runCommand (L"reg.exe delete \"" + uninstallKey + L"PlugDockSmokeDword_is1\" /f /reg:64");
    win32test::runCommand (L"reg.exe delete \"" + uninstallKey + key32 + L"\" /f /reg:32");
}

TEST (Win32ElevatedProcess, ElevatedStartIsWaitedFor)
{
    const std::string marker = tempFolder() + "plugdock-runas-marker.txt";
    // A marker left by an earlier run is removed first, since its presence is what shows that the
    // call waited.
    DeleteFileW (platform::windows::toWide (marker).c_str());

    // cmd.exe pauses about a second (ping to itself), then writes the marker: seeing the marker at
    // once after the call shows that the call waited for the program to end.
    const auto outcome = platform::runElevatedAndWait (systemProgram (L"cmd.exe"),
                                                       "/c ping -n 2 127.0.0.1 >nul & echo done> \"" + marker + "\"",
                                                       60000);
    EXPECT_TRUE (outcome == platform::ElevatedStart::waited) << "a \"runas\" start of cmd.exe reports waited";
    EXPECT_TRUE (platform::pathAttributes (marker).exists) << "the program had ended when the call returned";
    DeleteFileW (platform::windows::toWide (marker).c_str());

    // A path in the temporary folder that was never created must report notStarted within the
    // one-second limit.
    const auto missing = platform::runElevatedAndWait (tempFolder() + "plugdock-no-such-program.exe", "", 1000);
    EXPECT_TRUE (missing == platform::ElevatedStart::notStarted) << "a missing program did not start";
}

TEST (Win32PathAttributes, ExistenceAndTheLinkFlag)
{
    const std::string base = tempFolder() + "plugdock-attributes";
    const std::wstring wideBase = platform::windows::toWide (base);
    CreateDirectoryW (wideBase.c_str(), nullptr);

    const auto folder = platform::pathAttributes (base);
    EXPECT_TRUE (folder.exists && ! folder.isLink) << "a folder exists and is no link";
    EXPECT_TRUE (! platform::pathAttributes (base + "\\missing").exists) << "a missing path does not exist";
    EXPECT_TRUE (! platform::pathAttributes ("").exists) << "an empty path does not exist";

    // Wine 8 answers success for CreateSymbolicLinkW and "mklink /J" but makes nothing, so the
    // reparse-point flag can only be looked at when a link really came into being.
    const std::string link = base + "-link";
    // The link's success answer is not trusted; whether the link exists is checked below instead.
    CreateSymbolicLinkW (platform::windows::toWide (link).c_str(), wideBase.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    // A link that does not exist leaves the link flag unchecked, and a note is printed instead of
    // a failure.
    if (const auto made = platform::pathAttributes (link); made.exists)
    {
        EXPECT_TRUE (made.isLink) << "a directory link carries the reparse-point flag";
    }
    else
    {
        std::printf ("  (no directory link could be made here; its flag is not looked at)\n");
    }

    // RemoveDirectoryW on a directory link removes the link itself, not the folder it points to;
    // it simply fails if no link was made.
    RemoveDirectoryW (platform::windows::toWide (link).c_str());
    RemoveDirectoryW (wideBase.c_str());
}
