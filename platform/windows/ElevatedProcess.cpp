/*
 * Starts a program through the shell's "runas" verb, which asks for elevation, and waits up to
 * timeoutMs for it. The result tells apart a started program, a user's refusal and any other
 * failure.
 */
#include "platform/ElevatedProcess.h"

#include "platform/windows/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace platform
{
static_assert (sizeof (void*) != 8 || sizeof (SHELLEXECUTEINFOW) == 112, "the shell's record as the 64-bit shell expects it");

ElevatedStart runElevatedAndWait (const std::string& program, const std::string& parameters, unsigned int timeoutMs)
{
    const std::wstring file = windows::toWide (program);
    const std::wstring arguments = windows::toWide (parameters);

    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof (info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = nullptr;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = arguments.c_str();
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;

    const BOOL started = ShellExecuteExW (&info);
    // Read at once, before later calls can overwrite the error.
    const DWORD error = GetLastError();

    if (started && info.hProcess != nullptr)
    {
        // A time-out still reports waited; the exit code is not examined.
        WaitForSingleObject (info.hProcess, timeoutMs);
        CloseHandle (info.hProcess);
        return ElevatedStart::waited;
    }

    // ERROR_CANCELLED is what the shell gives when the user declines the prompt.
    return error == ERROR_CANCELLED ? ElevatedStart::refused : ElevatedStart::notStarted;
}
} // namespace platform
