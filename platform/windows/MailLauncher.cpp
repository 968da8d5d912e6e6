#include "platform/MailLauncher.h"

#include "platform/windows/WideText.h"

#include <cstdint>

#include <windows.h>
#include <shellapi.h>

namespace platform
{
// The shell answers before it returns: nothing is left pending.
struct MailLauncher::Pending
{
};

MailLauncher::MailLauncher (int) {}

MailLauncher::~MailLauncher() = default;

void MailLauncher::open (const std::string& mailtoAddress, Verdict onVerdict)
{
    const auto address = windows::toWide (mailtoAddress);
    const auto result = ShellExecuteW (nullptr, nullptr, address.c_str(), L"", nullptr, SW_SHOWDEFAULT);

    // The answer is an HINSTANCE only for compatibility: values up to 32 are error codes.
    onVerdict (reinterpret_cast<uintptr_t> (result) > 32);
}
} // namespace platform
