#pragma once

#include "services/JuceCore.h"

struct ManagerController;

/** The rules that turn the page's "startInstall" and "startDownload" into an installer job: whether
    a product may be fetched, which release and which file of it, and the job that fetches it into
    the user's Downloads folder. Runs on the message thread and answers at once. */
namespace ProductFetchRules
{
/** Which of the page's functions asked. */
enum class Mode
{
    install, // "startInstall"
    download // "startDownload"
};

/** Both modes start the same job (into the Downloads folder, shown there). Answers
    {"ok": true, "version"} or the failure object with the first refusal's text. */
juce::var startInstallOrDownload (ManagerController& controller, const juce::String& productId, Mode mode);
} // namespace ProductFetchRules

/** The refusals of the fetch rules, shown to the user as they are. */
namespace productFetchTexts
{
    inline const char* const tooOld = "This app is too old. Please update it first.";
    inline const char* const notInCatalogue = "This product is not in the catalogue";
    inline const char* const noRelease = "There is no released version yet";
    inline const char* const noInstaller = "There is no installer for this system";
} // namespace productFetchTexts
