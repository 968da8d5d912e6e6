// The user-dirs file that names the Downloads folder, read by the platform layer and taken by the
// installer's folder rule.
#include "platform/DownloadsFolder.h"
#include "platform/Utf8.h"
#include "services/Installer.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // This runs once per process. HOME and XDG_CONFIG_HOME are moved into the scratch folder, so
    // the reader finds the input where it looks for the user-dirs file, and the real user's files
    // are never read.
    static const bool prepared = [] {
        const auto home = fuzz::scratchFolder().getChildFile ("home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        return true;
    }();
    (void) prepared;

    // Each run overwrites the file that the previous input left.
    fuzz::inputFile ("home/.config/user-dirs.dirs", data, size);
    // The reader may answer no folder at all. In that case only the fallback property below is
    // checked.
    if (const auto folder = platform::knownDownloadsFolder())
    {
        fuzz::require (platform::isValidUtf8Text (*folder), "the folder's name is UTF-8 text");
        fuzz::require (! folder->empty() && folder->front() == '/', "the folder is absolute");
    }
    // This must hold even when the file names no folder or a malformed one.
    fuzz::require (dock::getUserDownloadsDirectory() != juce::File(), "there is always a folder to deliver to");
    return 0;
}
