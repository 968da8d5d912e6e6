// A bundle's Info.plist, read as the scan reads it.
#include "services/PluginBundle.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto plist = fuzz::inputFile ("Info.plist", data, size);
    dock::readPlistString (plist, "CFBundleIdentifier");
    dock::readPlistString (plist, "CFBundleShortVersionString");
    return 0;
}
