// The download-address rule and the file-name rule, with the input as the address or the name.
#include "services/Installer.h"
#include "tests/fuzz/FuzzSupport.h"

// The same input is taken first as an address and then as a file name, so a single run tests both
// rules.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = fuzz::textOf (data, size);

    // Only addresses that the rule accepts for the given host are checked. A refused address
    // carries no property.
    if (dock::isTrustedDownloadUrl (text, "downloads.example.com"))
        fuzz::require (text.startsWithIgnoreCase ("https://"), "a trusted address is an https address");

    const auto name = dock::sanitiseFileName (text);
    fuzz::require (! name.containsAnyOf ("/\\"), "a file name holds no separator");
    fuzz::require (name != "." && name != "..", "a file name is not a folder reference");
    fuzz::require (! name.startsWithChar ('.'), "a file name never makes a hidden file");
    fuzz::require (dock::sanitiseFileName (name) == name.trim(), "a sanitised name stays as it is (a blank at the cut aside)");
    // An empty name names no child, so the check that the name stays inside its folder only
    // applies to names that are not empty.
    if (name.isNotEmpty())
        fuzz::require (juce::File ("/fuzz").getChildFile (name).getParentDirectory() == juce::File ("/fuzz"),
                       "a file name stays in its folder");
    return 0;
}
