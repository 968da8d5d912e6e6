// Reading one plug-in bundle's identity from "Contents/Info.plist" and
// "Contents/Resources/moduleinfo.json". Every reader is lenient and silent: a missing, unreadable,
// oversized or malformed file reads as empty.
#pragma once

#include "services/PluginLocation.h"

namespace dock
{
/** Fills `location` from the bundle folder, with the given format and scope. Answers true when
    the bundle counts (it yields a bundle identifier or a class identifier); only then is
    `location` written. */
bool readPluginBundle (const juce::File& bundle, PluginFormat format, PluginScope scope, PluginLocation& location);

/** Reads "Contents/Resources/moduleinfo.json" of the bundle: "Name", "Version", "Vendor" of
    "Factory Info" and "CID" of the first entry of "Classes". Answers false, outputs untouched, when
    the file is missing or its top level is no object; otherwise sets the outputs and answers true
    when the name or the version is not empty. */
bool readModuleInfo (const juce::File& bundle, juce::String& name, juce::String& version,
                     juce::String& classId, juce::String& vendor);

/** The trimmed text of the node that follows the "key" element holding `key` inside the root's
    first "dict" of an Info.plist file, or the empty text. */
juce::String readPlistString (const juce::File& plist, const juce::String& key);

/** The maker's bundle identifier for a product name: the prefix followed by the name trimmed,
    without blanks and lower-cased; the empty text when nothing is left of the name. */
juce::String makeBundleId (const juce::String& productName);

/** The largest Info.plist or moduleinfo.json that is read; a larger one reads as empty. Both
    files hold a few kilobytes; the bound keeps JUCE's readers, some of whose paths grow with the
    square of the input, within a few milliseconds on the message thread. */
constexpr juce::int64 maxBundleFileBytes = 64 * 1024;
} // namespace dock
