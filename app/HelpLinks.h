// The maker's help addresses the page shows and the support mail is written to. Their values are
// the build's (cmake/BuildConfig.cmake); this is the only place that reads them.
#pragma once

#include "app/JuceGui.h"

namespace dock::help
{
/** The maker's support mail address. */
juce::String supportMail();

/** The maker's download page: "https://" + the web host + "/downloads#installers". */
juce::String downloadsUrl();

/** The address that opens a mail to support, its subject naming the manager and the system:
    "mailto:" + supportMail() + "?subject=VANTO%20Plugdock%201.0.0%20(" + systemName + ")", every
    blank of the system's name written as "%20". */
juce::String supportMailAddress (const juce::String& systemName);
} // namespace dock::help
