#include "platform/ElevatedProcess.h"
#include "platform/PathAttributes.h"
#include "platform/UninstallRegistry.h"
#include "platform/windows/WideText.h"
#include "platform/windows/smoke/SmokeCheck.h"

#include <algorithm>
#include <cstdio>
#include <windows.h>

namespace
{
const std::wstring uninstallKey = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool listed (const std::vector<std::string>& names, const std::string& name)
{
    return std::find (names.begin(), names.end(), name) != names.end();
}

int addValue (const std::wstring& subKey, const wchar_t* name, const wchar_t* type, const std::wstring& data, const wchar_t* view)
{
    return smoke::runCommand (L"reg.exe add \"" + uninstallKey + subKey + L"\" /v " + name + L" /t " + type
                              + L" /d \"" + data + L"\" /f " + view);
}

std::string tempFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW (MAX_PATH + 1, buffer);
    return platform::windows::toUtf8 (buffer);
}

std::string systemProgram (const wchar_t* name)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetSystemDirectoryW (buffer, MAX_PATH + 1);
    return platform::windows::toUtf8 (buffer) + "\\" + platform::windows::toUtf8 (name);
}
} // namespace

PLATFORM_SMOKE_CHECK ("uninstall registrations: 64-bit view only")
{
    const std::wstring key64 = L"PlugDockSmoke64_is1";
    const std::wstring key32 = L"PlugDockSmoke32_is1";

    ctx.expect (addValue (key64, L"Publisher", L"REG_SZ", L"VANTO GmbH", L"/reg:64") == 0, "seeded the 64-bit entry");
    addValue (key64, L"DisplayName", L"REG_SZ", L"Bromvex 2 2.1.0", L"/reg:64");
    addValue (key64, L"QuietUninstallString", L"REG_EXPAND_SZ", L"\\\"%ProgramFiles%\\Bromvex\\unins000.exe\\\" /SILENT", L"/reg:64");
    ctx.expect (addValue (key32, L"Publisher", L"REG_SZ", L"VANTO GmbH", L"/reg:32") == 0, "seeded the 32-bit entry");
    addValue (key32, L"DisplayName", L"REG_SZ", L"Bromvex 2", L"/reg:32");
    addValue (L"PlugDockSmokeDword_is1", L"DisplayName", L"REG_DWORD", L"7", L"/reg:64");

    const auto names = platform::uninstallRegistrationNames();
    ctx.expect (names.has_value(), "the uninstall key opens");
    ctx.expect (names && listed (*names, "PlugDockSmoke64_is1"), "the 64-bit entry is listed");
    ctx.expect (names && ! listed (*names, "PlugDockSmoke32_is1"), "the 32-bit entry is not listed");

    const auto values = platform::readUninstallRegistration ("PlugDockSmoke64_is1");
    ctx.expect (values.has_value(), "the 64-bit entry opens");
    ctx.expect (values && values->publisher == "VANTO GmbH", "Publisher: " + (values ? values->publisher : ""));
    ctx.expect (values && values->displayName == "Bromvex 2 2.1.0", "DisplayName: " + (values ? values->displayName : ""));
    ctx.expect (values && values->quietUninstallString == "\"%ProgramFiles%\\Bromvex\\unins000.exe\" /SILENT",
                "an expandable command stays unexpanded: " + (values ? values->quietUninstallString : ""));

    const auto dword = platform::readUninstallRegistration ("PlugDockSmokeDword_is1");
    ctx.expect (dword && dword->displayName.empty() && dword->publisher.empty(), "a number value and missing values read as empty");
    ctx.expect (! platform::readUninstallRegistration ("PlugDockSmoke32_is1"), "the 32-bit entry does not open in the 64-bit view");
    ctx.expect (! platform::readUninstallRegistration ("PlugDockSmokeMissing_is1"), "a missing sub-key does not open");

    smoke::runCommand (L"reg.exe delete \"" + uninstallKey + key64 + L"\" /f /reg:64");
    smoke::runCommand (L"reg.exe delete \"" + uninstallKey + L"PlugDockSmokeDword_is1\" /f /reg:64");
    smoke::runCommand (L"reg.exe delete \"" + uninstallKey + key32 + L"\" /f /reg:32");
}

PLATFORM_SMOKE_CHECK ("elevated start is waited for")
{
    const std::string marker = tempFolder() + "plugdock-runas-marker.txt";
    DeleteFileW (platform::windows::toWide (marker).c_str());

    // cmd.exe pauses about a second (ping to itself), then writes the marker: seeing the marker at
    // once after the call shows that the call waited for the program to end.
    const auto outcome = platform::runElevatedAndWait (systemProgram (L"cmd.exe"),
                                                       "/c ping -n 2 127.0.0.1 >nul & echo done> \"" + marker + "\"",
                                                       60000);
    ctx.expect (outcome == platform::ElevatedStart::waited, "a \"runas\" start of cmd.exe reports waited");
    ctx.expect (platform::pathAttributes (marker).exists, "the program had ended when the call returned");
    DeleteFileW (platform::windows::toWide (marker).c_str());

    const auto missing = platform::runElevatedAndWait (tempFolder() + "plugdock-no-such-program.exe", "", 1000);
    ctx.expect (missing == platform::ElevatedStart::notStarted, "a missing program did not start");
}

PLATFORM_SMOKE_CHECK ("path attributes")
{
    const std::string base = tempFolder() + "plugdock-attributes";
    const std::wstring wideBase = platform::windows::toWide (base);
    CreateDirectoryW (wideBase.c_str(), nullptr);

    const auto folder = platform::pathAttributes (base);
    ctx.expect (folder.exists && ! folder.isLink, "a folder exists and is no link");
    ctx.expect (! platform::pathAttributes (base + "\\missing").exists, "a missing path does not exist");
    ctx.expect (! platform::pathAttributes ("").exists, "an empty path does not exist");

    // Wine 8 answers success for CreateSymbolicLinkW and "mklink /J" but makes nothing, so the
    // reparse-point flag can only be looked at when a link really came into being.
    const std::string link = base + "-link";
    CreateSymbolicLinkW (platform::windows::toWide (link).c_str(), wideBase.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    if (const auto made = platform::pathAttributes (link); made.exists)
        ctx.expect (made.isLink, "a directory link carries the reparse-point flag");
    else
        std::printf ("  (no directory link could be made here; its flag is not looked at)\n");

    RemoveDirectoryW (platform::windows::toWide (link).c_str());
    RemoveDirectoryW (wideBase.c_str());
}
