/*
 * Builds the startup error texts and checks whether a display exists. It reports a problem on
 * standard error and, where possible, in an asynchronous warning box whose closing runs a
 * callback.
 */
#include "app/StartupProblem.h"

#include "services/AppInfo.h"

#include <iostream>

namespace StartupProblem
{
juce::String dataFolderUnusableText (const juce::File& dataFolder, const juce::String& lockFileName, const juce::String& problem)
{
    return juce::String (dock::appName) + " cannot start: its data folder \"" + dataFolder.getFullPathName()
           + "\" cannot be used (lock file \"" + lockFileName + "\": " + problem + ").";
}

juce::String noDisplayText (const juce::String& displayVariable)
{
    // An empty DISPLAY adds nothing; ":0" adds " (DISPLAY=:0)" before the final full stop.
    const auto which = displayVariable.isEmpty() ? juce::String() : " (DISPLAY=" + displayVariable + ")";
    return juce::String (dock::appName) + " cannot start: no display can be opened" + which + ".";
}

bool canShowWindows()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Without a display JUCE has no screen to place a window on: centring one would crash.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void writeToStandardError (const juce::String& text)
{
    // std::endl also flushes, so the line is written out before the program ends.
    std::cerr << text.toStdString() << std::endl;
}

void showMessageBox (const juce::String& text, std::function<void()> onClosed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (dock::appName)
                             .withMessage (text)
                             .withButton ("OK");

    // The pressed button's index is ignored, since the box has only OK.
    juce::NativeMessageBox::showAsync (options, [onClosed = std::move (onClosed)] (int) { onClosed(); });
}
} // namespace StartupProblem
