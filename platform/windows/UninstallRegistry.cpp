/*
 * Reads the machine-wide uninstall registrations through the 64-bit registry view. One call lists
 * the subkey names, and another opens one named subkey and reads its publisher, display name and
 * quiet-uninstall command. OpenKey holds each handle and closes it when it leaves scope, so every
 * early return releases what was opened. Each call reopens the root key itself, so the two calls
 * need no particular order.
 */
#include "platform/UninstallRegistry.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform
{
namespace
{
    const wchar_t* const uninstallKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    constexpr REGSAM readAccess = KEY_READ | KEY_WOW64_64KEY; // the 64-bit view, also from a 32-bit build

    /** An open registry key, closed when it goes. */
    struct OpenKey
    {
        HKEY handle = nullptr;

        OpenKey (HKEY parent, const wchar_t* path)
        {
            // A failed open leaves the handle null, and callers test that instead of an error
            // code.
            if (RegOpenKeyExW (parent, path, 0, readAccess, &handle) != ERROR_SUCCESS)
                handle = nullptr;
        }

        ~OpenKey()
        {
            if (handle != nullptr)
                RegCloseKey (handle);
        }

        OpenKey (const OpenKey&) = delete;
        OpenKey& operator= (const OpenKey&) = delete;
    };

    std::string readStringValue (HKEY key, const wchar_t* name)
    {
        // 4,096 zeroed bytes of which at most 4,094 are filled, so the text always ends in a zero.
        wchar_t buffer[2048] = {};
        DWORD size = sizeof (buffer) - sizeof (wchar_t);
        DWORD type = 0;

        // A value larger than the buffer fails the query rather than being cut short, so it reads
        // as empty.
        if (RegQueryValueExW (key, name, nullptr, &type, reinterpret_cast<LPBYTE> (buffer), &size) != ERROR_SUCCESS)
            return {};

        // Other types, such as DWORD or multi-string values, read as empty.
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return {};

        return windows::toUtf8 (buffer);
    }
} // namespace

std::optional<std::vector<std::string>> uninstallRegistrationNames()
{
    const OpenKey root (HKEY_LOCAL_MACHINE, uninstallKeyPath);
    if (root.handle == nullptr)
        return std::nullopt;

    std::vector<std::string> names;
    // The loop stops at the first index that does not succeed, normally ERROR_NO_MORE_ITEMS after
    // the last subkey.
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[256] = {};
        // This is counted in characters with the terminator included; on success it holds the
        // name's length without the terminator.
        DWORD length = 256;

        if (RegEnumKeyExW (root.handle, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;

        names.push_back (windows::toUtf8 (std::wstring (name, length)));
    }
    return names;
}

std::optional<UninstallRegistrationValues> readUninstallRegistration (const std::string& subKeyName)
{
    const OpenKey root (HKEY_LOCAL_MACHINE, uninstallKeyPath);
    // An empty name is refused, because opening an empty subkey path would give the root key
    // itself.
    if (root.handle == nullptr || subKeyName.empty())
        return std::nullopt;

    const OpenKey entry (root.handle, windows::toWide (subKeyName).c_str());
    if (entry.handle == nullptr)
        return std::nullopt;

    UninstallRegistrationValues values;
    values.publisher = readStringValue (entry.handle, L"Publisher");
    values.displayName = readStringValue (entry.handle, L"DisplayName");
    values.quietUninstallString = readStringValue (entry.handle, L"QuietUninstallString");
    return values;
}
} // namespace platform
