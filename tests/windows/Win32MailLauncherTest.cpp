#include "platform/MailLauncher.h"
#include "platform/windows/smoke/SmokeCheck.h"

// The mail address goes to a handler this check registers for the current user, a command that
// ends at once, so no mail program starts; an address of a scheme nobody handles is refused.
PLATFORM_SMOKE_CHECK ("mail address handed to the shell")
{
    const std::wstring key = L"HKCU\\Software\\Classes\\mailto";
    smoke::runCommand (L"reg add " + key + L" /ve /d \"URL:MailTo Protocol\" /f");
    smoke::runCommand (L"reg add " + key + L" /v \"URL Protocol\" /d \"\" /f");
    ctx.expect (smoke::runCommand (L"reg add " + key + L"\\shell\\open\\command /ve /d \"C:\\windows\\system32\\cmd.exe /c exit 0\" /f") == 0,
                "a harmless mail handler is registered");

    ctx.expect (platform::openMailAddress ("mailto:support@example.com?subject=VANTO%20Plugdock%201.0.0%20(Windows%2010)"),
                "the shell takes a mail address");
    ctx.expect (! platform::openMailAddress ("plugdock-no-such-scheme:anything"),
                "an address no program handles is refused");

    smoke::runCommand (L"reg delete " + key + L" /f");
}
