#pragma once

#include "app/JuceGui.h"

#include <functional>

/** How the program hands an address to another program: the browser for "openUrl", the mail
    program for "contactSupport". One set for the process, used on the message thread; tests put in
    their own so that nothing is opened. */
struct Launchers
{
    /** Whether the system took a mail address; called once, on the message thread. */
    using MailVerdict = std::function<void (bool taken)>;

    /** Opens a web address, handed over unchanged; the outcome is not looked at
        (platform::openWebAddress). */
    std::function<void (const juce::String&)> openInBrowser;

    /** Opens a "mailto:" address and returns at once; the system's verdict reaches the callback
        when it is known (platform::MailLauncher). A verdict still pending when JUCE shuts down is
        never given. */
    std::function<void (const juce::String&, MailVerdict)> openMail;

    /** The launchers in use, the system's own until replaced. */
    static Launchers& get();

    /** The system's own launchers. */
    static Launchers system();
};
