// Makes one of the program's file writes, the way the program makes it, so that a test can break it
// off at a chosen system call (strace's fault injection) and look at what is left behind. The data
// folder and the Downloads folder are the user's (HOME, XDG_DATA_HOME), as in the program.
//
//   plugdock_write_once cache FILE       the catalogue cache, for the catalogue text in FILE
//   plugdock_write_once notice ID        a dismissed notice added to the stored list
//   plugdock_write_once download FILE    an installer delivered into the user's Downloads folder
//   plugdock_write_once update FILE      the manager's update delivered into the update folder
//   plugdock_write_once mascot FILE      a mascot image (the text in FILE), as the catalogue stores it
//   plugdock_write_once log              the log's trim at start
//
// Exit status 0 when the write succeeded, 1 when it failed, 2 for a wrong call.
#include "app/AppLog.h"
#include "services/DataDirectory.h"
#include "services/DismissedNoticeStore.h"
#include "services/FileReplace.h"
#include "services/InstallerFolders.h"
#include "services/RegistryCache.h"
#include "services/UpdateDelivery.h"

namespace
{
bool write (const juce::String& what, const juce::String& argument)
{
    const juce::File file (argument);

    if (what == "cache")
        return dock::writeRegistryCache (dock::getRegistryCacheFile(), "2026-09-21T16:54:04.000+02:00", file.loadFileAsString());

    if (what == "notice")
    {
        dock::DismissedNoticeStore store;
        dock::loadDismissedNotices (store);
        dock::recordDismissedNotice (store, argument);
        return true;
    }

    if (what == "download")
        return dock::copyIntoFolder (file, dock::getUserDownloadsDirectory()) != juce::File();

    if (what == "update")
        return dock::copyIntoFolder (file, dock::getUpdateDirectory()) != juce::File();

    if (what == "mascot")
        return dock::replaceFileWithText (dock::getMascotsDirectory().getChildFile ("zirplon.svg"), file.loadFileAsString());

    if (what == "log")
        return AppLog::open (dock::getDataDirectory()) != nullptr;

    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;

    // The stored list is the message thread's.
    juce::MessageManager::getInstance();
    const bool written = write (argv[1], argc > 2 ? juce::String (juce::CharPointer_UTF8 (argv[2])) : juce::String());
    juce::MessageManager::deleteInstance();
    return written ? 0 : 1;
}
