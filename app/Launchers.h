#pragma once

#include "app/JuceGui.h"

#include <functional>

/** How the program hands an address to another program: the browser for "openUrl", the mail
    program for "contactSupport". One set for the process, used on the message thread; tests put in
    their own so that nothing is opened. */
struct Launchers
{
    /** Opens a web address, handed over unchanged; the outcome is not looked at
        (platform::openWebAddress). */
    std::function<void (const juce::String&)> openInBrowser;

    /** Opens a "mailto:" address; true when the system took it (platform::openMailAddress). */
    std::function<bool (const juce::String&)> openMail;

    /** The launchers in use, the system's own until replaced. */
    static Launchers& get();

    /** The system's own launchers. */
    static Launchers system();
};
