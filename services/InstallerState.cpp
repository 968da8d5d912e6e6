// Stage names and the installer's log lines.
#include "services/Installer.h"

namespace dock
{
juce::String stageName (Installer::Stage stage)
{
    // Each stage except idle maps to its own lower-case word. idle breaks out of the switch to the
    // shared return below, and so does a value outside the listed enumerators.
    switch (stage)
    {
        case Installer::Stage::downloading: return "downloading";
        case Installer::Stage::verifying:   return "verifying";
        case Installer::Stage::checking:    return "checking";
        case Installer::Stage::installing:  return "installing";
        case Installer::Stage::done:        return "done";
        case Installer::Stage::failed:      return "failed";
        case Installer::Stage::cancelled:   return "cancelled";
        case Installer::Stage::idle:        break;
    }
    return "idle";
}

void logInstall (const juce::String& text)
{
    // Writes only while a logger is installed, putting installerNames::logPrefix in front of every
    // line.
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (installerNames::logPrefix + text);
}
} // namespace dock
