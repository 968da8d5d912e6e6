#include "app/AppLog.h"

#include "services/AppInfo.h"
#include "services/DataDirectory.h"

namespace AppLog
{
juce::String welcomeLine()
{
    return juce::String (dock::appName) + " " + dock::appVersion + " (" + dock::buildStamp() + ")";
}

juce::File logFileIn (const juce::File& dataFolder)
{
    return dataFolder.getChildFile (dock::dataNames::logs).getChildFile ("manager.log");
}

std::unique_ptr<juce::FileLogger> open (const juce::File& dataFolder)
{
    const auto file = logFileIn (dataFolder);
    file.getParentDirectory().createDirectory();

    // juce::FileLogger cuts the old log at a line break within its last bytes, then writes the header.
    return std::make_unique<juce::FileLogger> (file, welcomeLine(), maxInitialSizeBytes);
}
} // namespace AppLog
