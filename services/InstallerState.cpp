// Stage names and the installer's log lines.
#include "services/Installer.h"

namespace dock
{
juce::String stageName (int stage)
{
    switch (stage)
    {
        case Installer::downloading: return "downloading";
        case Installer::verifying:   return "verifying";
        case Installer::checking:    return "checking";
        case Installer::installing:  return "installing";
        case Installer::done:        return "done";
        case Installer::failed:      return "failed";
        case Installer::cancelled:   return "cancelled";
        default:                     return "idle";
    }
}

void logInstall (const juce::String& text)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (installerNames::logPrefix + text);
}
} // namespace dock
