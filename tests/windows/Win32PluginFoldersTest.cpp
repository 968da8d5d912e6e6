/*
 * Tests platform::pluginFolders by setting CommonProgramFiles and LOCALAPPDATA to set, unset and
 * empty values in turn. SavedVariable objects put the real values back when the test ends. It also
 * tests platform::bundleFolderNames on a scratch folder holding folders and a file with varied
 * suffixes.
 */
#include "platform/PluginFolders.h"
#include "platform/windows/WideText.h"
#include "tests/windows/Win32TestTools.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>

namespace
{
// Answers nullopt only when the variable does not exist. A set but empty variable gives an empty
// string.
std::optional<std::wstring> currentValue (const wchar_t* name)
{
    wchar_t buffer[4096];
    // The error is cleared first, so that a leftover error code cannot make an empty, set variable
    // look unset when the call answers 0.
    SetLastError (ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW (name, buffer, 4096);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return std::nullopt;
    // A length of 4096 or more means the buffer was too small (the call then answers the size it
    // needs), and an empty string is answered instead.
    return std::wstring (buffer, length < 4096 ? length : 0);
}

// Puts a variable back as it was when the check began.
struct SavedVariable
{
    // The value is read in the constructor, and the destructor writes it back; a null value
    // removes the variable again. Destruction runs in reverse order of construction, so local is
    // restored before common.
    explicit SavedVariable (const wchar_t* n) : name (n), value (currentValue (n)) {}
    ~SavedVariable() { win32test::setEnvironment (name, value ? value->c_str() : nullptr); }
    const wchar_t* name;
    std::optional<std::wstring> value;
};

std::string describe (const std::vector<platform::PluginFolderEntry>& folders)
{
    std::string text;
    for (auto& f : folders)
        text += " [" + f.path + " f" + std::to_string (f.format) + " s" + std::to_string (f.scope) + "]";
    return text;
}

std::string currentDriveRoot()
{
    wchar_t cwd[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW (MAX_PATH, cwd);
    // A current directory without a drive letter, such as a share path, gives "?", which no folder
    // path can match.
    if (length < 2 || cwd[1] != L':')
        return "?";
    return std::string (1, (char) cwd[0]) + ":\\";
}
} // namespace

TEST (Win32PluginFolders, FoldersFromCommonProgramFilesAndLocalAppData)
{
    SavedVariable common (L"CommonProgramFiles"), local (L"LOCALAPPDATA");

    win32test::setEnvironment (L"CommonProgramFiles", L"D:\\Shared Files");
    // The trailing backslash checks that the user folder is joined with only one separator.
    win32test::setEnvironment (L"LOCALAPPDATA", L"C:\\users\\anna\\AppData\\Local\\");
    auto folders = platform::pluginFolders();
    EXPECT_TRUE (folders.size() == 2) << "both set: two folders:" + describe (folders);
    EXPECT_TRUE (folders.size() == 2 && folders[0].path == "D:\\Shared Files\\VST3" && folders[0].format == 0 && folders[0].scope == 0)
        << "the common folder's VST3 for all users";
    EXPECT_TRUE (folders.size() == 2 && folders[1].path == "C:\\users\\anna\\AppData\\Local\\Programs\\Common\\VST3"
                    && folders[1].format == 0 && folders[1].scope == 1)
        << "the user's Programs\\Common\\VST3, one separator where the value ends in one";

    win32test::setEnvironment (L"CommonProgramFiles", nullptr);
    win32test::setEnvironment (L"LOCALAPPDATA", nullptr);
    folders = platform::pluginFolders();
    EXPECT_TRUE (folders.size() == 1 && folders[0].path == "C:\\Program Files\\Common Files\\VST3" && folders[0].scope == 0)
        << "both unset: the default common folder only:" + describe (folders);

    win32test::setEnvironment (L"CommonProgramFiles", L"");
    win32test::setEnvironment (L"LOCALAPPDATA", L"");
    // SetEnvironmentVariableW with an empty string keeps the variable set, so the third case tests
    // empty values rather than unset ones.
    EXPECT_TRUE (currentValue (L"CommonProgramFiles").has_value()) << "an empty value stays set";
    folders = platform::pluginFolders();
    EXPECT_TRUE (folders.size() == 1 && folders[0].path == currentDriveRoot() + "VST3" && folders[0].scope == 0)
        << "both empty: VST3 at the current drive's root, no user folder:" + describe (folders);
}

TEST (Win32PluginFolders, BundleFoldersAreListedByTheirSuffixInAnyCase)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW (MAX_PATH, temp);
    // The process id in the name keeps test runs at the same time from sharing a scratch folder.
    const std::wstring base = std::wstring (temp) + L"plugdock-bundles-" + std::to_wstring (GetCurrentProcessId());
    CreateDirectoryW (base.c_str(), nullptr);
    // Each name tests one rule: lower case, upper case, a suffix with more after it, and a
    // non-ASCII name that must come back in UTF-8. The file F.vst3 made below must not be listed,
    // since it is no folder.
    for (const wchar_t* name : { L"A.vst3", L"B.VST3", L"C.vst3x", L"\u00e9.vst3" })
        CreateDirectoryW ((base + L"\\" + name).c_str(), nullptr);
    const HANDLE file = CreateFileW ((base + L"\\F.vst3").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    CloseHandle (file);

    auto names = platform::bundleFolderNames (platform::windows::toUtf8 (base), ".vst3");
    std::sort (names.begin(), names.end());
    std::string listed;
    for (auto& n : names)
        listed += "[" + n + "]";
    // std::string orders bytes as unsigned char, so the two UTF-8 bytes of the accented name sort
    // after the ASCII letters A and B.
    EXPECT_TRUE (listed == "[A.vst3][B.VST3][\xc3\xa9.vst3]") << "bundle folders:" + listed;
    EXPECT_TRUE (platform::bundleFolderNames (platform::windows::toUtf8 (base + L"\\missing"), ".vst3").empty()) << "a missing folder lists nothing";

    for (const wchar_t* name : { L"A.vst3", L"B.VST3", L"C.vst3x", L"\u00e9.vst3" })
        RemoveDirectoryW ((base + L"\\" + name).c_str());
    DeleteFileW ((base + L"\\F.vst3").c_str());
    RemoveDirectoryW (base.c_str());
}
