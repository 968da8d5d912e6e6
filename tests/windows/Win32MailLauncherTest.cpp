#include "platform/MailLauncher.h"
#include "tests/windows/Win32TestTools.h"

#include <gtest/gtest.h>

// The mail address goes to a handler this test registers for the current user, a command that
// ends at once, so no mail program starts; an address of a scheme nobody handles is refused.
TEST (Win32MailLauncher, MailAddressIsHandedToTheShell)
{
    const std::wstring key = L"HKCU\\Software\\Classes\\mailto";
    win32test::runCommand (L"reg add " + key + L" /ve /d \"URL:MailTo Protocol\" /f");
    win32test::runCommand (L"reg add " + key + L" /v \"URL Protocol\" /d \"\" /f");
    EXPECT_TRUE (win32test::runCommand (L"reg add " + key + L"\\shell\\open\\command /ve /d \"C:\\windows\\system32\\cmd.exe /c exit 0\" /f") == 0)
        << "a harmless mail handler is registered";

    EXPECT_TRUE (platform::openMailAddress ("mailto:support@example.com?subject=VANTO%20Plugdock%201.0.0%20(Windows%2010)"))
        << "the shell takes a mail address";
    EXPECT_TRUE (! platform::openMailAddress ("plugdock-no-such-scheme:anything"))
        << "an address no program handles is refused";

    win32test::runCommand (L"reg delete " + key + L" /f");
}
