// Stage names, the install state object the page reads, and the installer's log lines.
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

namespace
{
    bool isRunningStage (int stage)
    {
        return stage >= Installer::downloading && stage <= Installer::installing;
    }

    double fractionOf (const Installer::State& state)
    {
        if (state.stage == Installer::done)
            return 1.0;
        if (state.stage == Installer::downloading && state.total > 0)
            return juce::jlimit (0.0, 1.0, (double) state.received / (double) state.total);
        return -1.0;
    }
} // namespace

juce::var getInstallStateJson (const Installer::State& state)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("stage", stageName (state.stage));
    object->setProperty ("running", isRunningStage (state.stage));
    object->setProperty ("product", state.product);
    object->setProperty ("version", state.version);
    object->setProperty ("file", state.file);
    object->setProperty ("received", (double) state.received);
    object->setProperty ("total", (double) state.total);
    object->setProperty ("fraction", fractionOf (state));
    object->setProperty ("attempt", state.attempt);
    object->setProperty ("message", state.message);
    object->setProperty ("error", state.error);
    object->setProperty ("delivered", state.delivered);
    object->setProperty ("exitCode", state.exitCode);
    return juce::var (object.release());
}

void logInstall (const juce::String& text)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (installerNames::logPrefix + text);
}
} // namespace dock
