// The web view's resource paths: only the page's own files and files lying directly in the
// mascot and banner caches are served.
#include "app/ResourceProvider.h"
#include "services/DataDirectory.h"
#include "services/ReleaseIndex.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        // The caches lie in the data folder: one of this process's own, with a file in each.
        setenv ("XDG_DATA_HOME", fuzz::scratchFolder().getFullPathName().toRawUTF8(), 1);
        dock::getMascotsDirectory().getChildFile ("m.svg").replaceWithText ("<svg/>");
        dock::getBannersDirectory().getChildFile ("b.svg").replaceWithText ("<svg/>");
        dock::getDataDirectory().getChildFile ("registry-cache.json").replaceWithText ("{}");
        dock::getMascotsDirectory().getChildFile ("sub/x.svg").create();
        dock::getMascotsDirectory().getChildFile ("sub/x.svg").replaceWithText ("nested");
        return true;
    }();
    (void) prepared;

    const auto path = fuzz::textOf (data, size);
    if (const auto served = serveUiResource (path))
    {
        // Escapes are decoded before the checks, so the path's text alone says little: what is
        // served must be one of the page's files or a file lying directly in a cache.
        const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (served->data.data()), (int) served->data.size());
        fuzz::require (text != "{}", "nothing above a cache folder is served");
        fuzz::require (text != "nested", "nothing below a cache folder is served");
    }
    return 0;
}
