#include "app/Launchers.h"

#include "platform/MailLauncher.h"
#include "platform/UrlLauncher.h"

namespace
{
/** The process's mail launcher. It goes with JUCE's other shut-down objects, before the message
    manager: its threads then hand no verdict to a message queue that is being deleted. */
class SystemMailLauncher : private juce::DeletedAtShutdown
{
public:
    ~SystemMailLauncher() override { clearSingletonInstance(); }

    void open (const juce::String& address, Launchers::MailVerdict onVerdict)
    {
        launcher.open (address.toStdString(), [onVerdict = std::move (onVerdict)] (bool taken)
        {
            if (juce::MessageManager::existsAndIsCurrentThread())
                onVerdict (taken);
            else
                juce::MessageManager::callAsync ([onVerdict, taken] { onVerdict (taken); });
        });
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED (SystemMailLauncher, true)

private:
    platform::MailLauncher launcher;
};

JUCE_IMPLEMENT_SINGLETON (SystemMailLauncher)
} // namespace

Launchers& Launchers::get()
{
    static Launchers current = system();
    return current;
}

Launchers Launchers::system()
{
    Launchers launchers;
    launchers.openInBrowser = [] (const juce::String& address) { platform::openWebAddress (address.toStdString()); };
    launchers.openMail = [] (const juce::String& address, MailVerdict onVerdict)
    {
        if (auto* mail = SystemMailLauncher::getInstance())
            mail->open (address, std::move (onVerdict));
    };
    return launchers;
}
