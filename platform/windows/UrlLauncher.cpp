#include "platform/UrlLauncher.h"

#include "platform/windows/WideText.h"

#include <cstdint>

#include <windows.h>
#include <shellapi.h>

namespace platform
{
bool openWebAddress (const std::string& address)
{
    const auto wide = windows::toWide (address);
    const auto result = ShellExecuteW (nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);

    // As with every ShellExecuteW answer, values up to 32 are error codes.
    return reinterpret_cast<uintptr_t> (result) > 32;
}
} // namespace platform
