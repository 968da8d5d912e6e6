#include "app/Launchers.h"

#include "platform/MailLauncher.h"
#include "platform/UrlLauncher.h"

Launchers& Launchers::get()
{
    static Launchers current = system();
    return current;
}

Launchers Launchers::system()
{
    Launchers launchers;
    launchers.openInBrowser = [] (const juce::String& address) { platform::openWebAddress (address.toStdString()); };
    launchers.openMail = [] (const juce::String& address) { return platform::openMailAddress (address.toStdString()); };
    return launchers;
}
