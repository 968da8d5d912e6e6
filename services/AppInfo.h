// Compiled-in values of the manager itself, shared by the services and the application shell.
#pragma once

#include "services/JuceCore.h"

#include "BuildConfig.h"

namespace dock
{
/** The application's name: window title and single-instance lock name. */
inline const char* const appName = PLUGDOCK_APP_NAME;

/** The manager's own version. */
inline const char* const appVersion = PLUGDOCK_APP_VERSION;

/** The moment this build was made, as "Sep 21 2026 16:54:04" (day padded with a blank). */
juce::String buildStamp();

/** The company that signs the maker's installers and publishes its uninstall registrations. */
inline const char* const companyName = PLUGDOCK_COMPANY_NAME;

/** The maker's reverse-domain bundle-identifier prefix; ends in a dot. */
juce::String bundleIdPrefix();
} // namespace dock
