// A bundle's moduleinfo.json, and the bundle record made from it.
#include "services/PluginBundle.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // inputFile creates the missing parent folders, so the bundle's folder layout exists before it
    // is read.
    fuzz::inputFile ("Fuzz.vst3/Contents/Resources/moduleinfo.json", data, size);
    const auto bundle = fuzz::scratchFolder().getChildFile ("Fuzz.vst3");

    dock::PluginLocation location;
    // A refused bundle is acceptable. Only a record that the reader accepts must carry either a
    // bundle id or a class id.
    if (dock::readPluginBundle (bundle, dock::PluginFormat::vst3, dock::PluginScope::system, location))
        fuzz::require (location.bundleId.isNotEmpty() || location.classId.isNotEmpty(), "a bundle read has an identifier or a class");
    return 0;
}
