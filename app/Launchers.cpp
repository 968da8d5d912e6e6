#include "app/Launchers.h"

#include "platform/MailLauncher.h"

Launchers& Launchers::get()
{
    static Launchers current = system();
    return current;
}

Launchers Launchers::system()
{
    Launchers launchers;
    launchers.openInBrowser = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    launchers.openMail = [] (const juce::String& address) { return platform::openMailAddress (address.toStdString()); };
    return launchers;
}
