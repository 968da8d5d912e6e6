/*
 * Drives the manager's self-update on the message thread. startDownload hands a manager-update
 * request to the installer and starts a 200 ms timer. Each tick runs poll, which reads the
 * installer's state; once the manager product's job ends, poll stops the timer and records whether
 * the delivered file exists. apply then copies that file through deliverToDownloads and asks the
 * application to quit, while skip forgets the file. The flags busy and ready gate these steps.
 */
#include "services/SelfUpdater.h"

namespace dock
{
// The default quit and reveal actions can be replaced with setQuitRequest and setRevealer.
SelfUpdater::SelfUpdater (Installer& installerToUse)
    : installer (&installerToUse), quit (quitApplication), revealer (revealInFileManager)
{
}

SelfUpdater::~SelfUpdater()
{
    // The timer is stopped so that no poll reaches a destroyed object.
    stopTimer();
}

bool SelfUpdater::startDownload (const AppUpdateInfo& offer, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (busy)
    {
        error = updateTexts::alreadyRunning;
        return false;
    }

    // An incomplete offer is refused before the installer is asked for anything.
    if (! isCompleteOffer (offer))
    {
        error = updateTexts::noUpdate;
        return false;
    }

    Installer::Request request;
    request.product = installerNames::managerProduct;
    request.version = offer.version;
    request.url = offer.url;
    request.sha256 = offer.sha256;
    request.fileNameSource = offer.filename;
    request.expectedSize = offer.size;
    request.kind = Installer::Kind::managerUpdate;
    request.folder = getUpdateDirectory();
    // The file is not shown on delivery; apply shows it later through the revealer.
    request.reveal = false;

    // On refusal the installer's error is passed back, and the flags and the previous offer stay
    // as they were.
    if (! installer->start (request, error))
        return false;

    offered = offer;
    readyFile = juce::File();
    busy = true;
    ready = false;
    startTimer (pollIntervalMs);
    return true;
}

void SelfUpdater::poll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! busy)
        return;

    const auto state = installer->getState();
    // States from a job for another product are ignored, and the timer keeps running.
    if (state.product != installerNames::managerProduct)
        return;

    if (state.stage == Installer::Stage::done)
    {
        stopTimer();
        busy = false;
        // Only a non-empty absolute delivered path is taken, and ready also requires the file to
        // exist; otherwise readyFile is left empty.
        readyFile = state.delivered.isNotEmpty() && juce::File::isAbsolutePath (state.delivered)
                        ? juce::File (state.delivered)
                        : juce::File();
        ready = readyFile.existsAsFile();
    }
    else if (state.stage == Installer::Stage::failed || state.stage == Installer::Stage::cancelled)
    {
        stopTimer();
        busy = false;
    }
}

bool SelfUpdater::apply (juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (busy)
    {
        error = updateTexts::stillRunning;
        return false;
    }

    if (! ready || readyFile == juce::File() || ! readyFile.existsAsFile())
    {
        ready = false;
        error = updateTexts::noneReady;
        return false;
    }

    // ready is cleared before delivery, so after a failed delivery the next apply answers
    // noneReady until a new download completes.
    ready = false;

    if (! readyFile.existsAsFile() || ! deliverToDownloads (readyFile, revealer))
    {
        error = updateTexts::couldNotStart;
        return false;
    }

    // An empty quit request, set through setQuitRequest, makes apply succeed without quitting.
    if (quit)
        quit();
    return true;
}

void SelfUpdater::skip()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ready = false;
    readyFile = juce::File();
}

void SelfUpdater::purgeUpdateFolder()
{
    purgeUpdateFiles (getUpdateDirectory());
}

void SelfUpdater::setQuitRequest (QuitRequest quitToUse)
{
    quit = std::move (quitToUse);
}

void SelfUpdater::setRevealer (FileRevealer revealerToUse)
{
    revealer = std::move (revealerToUse);
}

void SelfUpdater::timerCallback()
{
    poll();
}

void SelfUpdater::quitApplication()
{
    // With no running application instance, nothing happens.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace dock
