#include "platform/MailLauncher.h"
#include "tests/windows/Win32TestTools.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** The verdicts the launcher gave inside open(): the shell answers before it returns. */
std::vector<bool> verdictsOf (const std::string& address)
{
    std::vector<bool> verdicts;
    platform::MailLauncher launcher;
    launcher.open (address, [&verdicts] (bool taken) { verdicts.push_back (taken); });
    return verdicts;
}
} // namespace

// The mail address goes to a handler this test registers for the current user, a command that
// ends at once, so no mail program starts; an address of a scheme nobody handles is refused.
TEST (Win32MailLauncher, MailAddressIsHandedToTheShellWhichAnswersAtOnce)
{
    const std::wstring key = L"HKCU\\Software\\Classes\\mailto";
    win32test::runCommand (L"reg add " + key + L" /ve /d \"URL:MailTo Protocol\" /f");
    win32test::runCommand (L"reg add " + key + L" /v \"URL Protocol\" /d \"\" /f");
    EXPECT_TRUE (win32test::runCommand (L"reg add " + key + L"\\shell\\open\\command /ve /d \"C:\\windows\\system32\\cmd.exe /c exit 0\" /f") == 0)
        << "a harmless mail handler is registered";

    EXPECT_EQ (verdictsOf ("mailto:support@example.com?subject=VANTO%20Plugdock%201.0.0%20(Windows%2010)"), std::vector<bool> { true })
        << "the shell takes a mail address";
    EXPECT_EQ (verdictsOf ("plugdock-no-such-scheme:anything"), std::vector<bool> { false })
        << "an address no program handles is refused";

    win32test::runCommand (L"reg delete " + key + L" /f");
}
