#include "services/AppInfo.h"

#include "BuildConfig.h"

namespace dock
{
juce::String buildStamp()
{
    // __DATE__ is "Mmm dd yyyy" with the day padded by a blank, __TIME__ is "hh:mm:ss".
    return __DATE__ " " __TIME__;
}

juce::String bundleIdPrefix()
{
    return PLUGDOCK_BUNDLE_ID_PREFIX;
}
} // namespace dock
