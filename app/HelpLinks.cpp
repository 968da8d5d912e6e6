/*
 * Builds the maker's support and download addresses from the build-time PLUGDOCK_ values.
 * supportMailAddress encodes only the blanks of its subject and leaves every other character as
 * given.
 */
#include "app/HelpLinks.h"

#include "BuildConfig.h"
#include "services/AppInfo.h"

namespace dock::help
{
juce::String supportMail()
{
    return PLUGDOCK_SUPPORT_MAIL;
}

juce::String downloadsUrl()
{
    return juce::String ("https://") + PLUGDOCK_WEB_HOST + "/downloads#installers";
}

juce::String supportMailAddress (const juce::String& systemName)
{
    const auto subject = juce::String (appName) + " " + appVersion + " (" + systemName + ")";
    return "mailto:" + supportMail() + "?subject=" + subject.replace (" ", "%20");
}
} // namespace dock::help
