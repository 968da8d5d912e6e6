#include "platform/PluginFolders.h"

#include "platform/windows/WideText.h"

#include <optional>
#include <windows.h>

namespace platform
{
namespace
{
    // The variable's value, or nothing when it is not set (an empty value is a value).
    std::optional<std::wstring> environmentValue (const wchar_t* name)
    {
        for (DWORD size = 256;;)
        {
            std::wstring buffer (size, L'\0');
            SetLastError (ERROR_SUCCESS);
            const DWORD length = GetEnvironmentVariableW (name, buffer.data(), size);

            if (length == 0)
            {
                if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                    return std::nullopt;
                return std::wstring();
            }

            if (length < size) // copied; the answer excludes the terminator
            {
                buffer.resize (length);
                return buffer;
            }

            size = length; // too small: the answer is the size needed, terminator included
        }
    }

    // base + "\" + child, as a path library joins them: no doubled separator, and an empty base
    // gives a path that begins with the separator (the root of the current drive).
    std::wstring childOf (const std::wstring& base, const wchar_t* child)
    {
        if (! base.empty() && (base.back() == L'\\' || base.back() == L'/'))
            return base + child;
        return base + L"\\" + child;
    }

    std::wstring absolutePath (const std::wstring& path)
    {
        const DWORD size = GetFullPathNameW (path.c_str(), 0, nullptr, nullptr);
        if (size == 0)
            return path;

        std::wstring full (size, L'\0');
        const DWORD length = GetFullPathNameW (path.c_str(), size, full.data(), nullptr);
        if (length == 0 || length >= size)
            return path;

        full.resize (length);
        return full;
    }

    bool endsWithIgnoringCase (const std::wstring& name, const std::wstring& suffix)
    {
        return name.size() > suffix.size()
               && CompareStringOrdinal (name.c_str() + (name.size() - suffix.size()), (int) suffix.size(),
                                        suffix.c_str(), (int) suffix.size(), TRUE) == CSTR_EQUAL;
    }

    PluginFolderEntry entry (const std::wstring& path, int scope)
    {
        return { windows::toUtf8 (absolutePath (path)), 0, scope };
    }
} // namespace

std::vector<PluginFolderEntry> pluginFolders()
{
    const std::wstring common = environmentValue (L"CommonProgramFiles").value_or (L"C:\\Program Files\\Common Files");
    const std::wstring local = environmentValue (L"LOCALAPPDATA").value_or (L"");

    std::vector<PluginFolderEntry> folders { entry (childOf (common, L"VST3"), 0) };

    if (! local.empty())
        folders.push_back (entry (childOf (childOf (childOf (local, L"Programs"), L"Common"), L"VST3"), 1));

    return folders;
}

std::vector<std::string> bundleFolderNames (const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    const auto wideSuffix = windows::toWide (suffix);

    WIN32_FIND_DATAW found {};
    const HANDLE search = FindFirstFileExW (childOf (windows::toWide (folder), L"*").c_str(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;

    do
    {
        const std::wstring name (found.cFileName);
        const auto utf8 = windows::toUtf8 (name);
        // A name holding a lone surrogate has no UTF-8 form that names it again.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && endsWithIgnoringCase (name, wideSuffix)
            && windows::toWide (utf8) == name)
            names.push_back (utf8);
    } while (FindNextFileW (search, &found));

    FindClose (search);
    return names;
}
} // namespace platform
