#pragma once

#include "app/JuceGui.h"

#include <optional>

/** Answers the web view's requests under the resource root: the compiled-in page files
    ("index.html", "bundle.js", "vanto-logo.svg"; the root gives "index.html") and files lying
    directly in the mascot and banner caches ("/mascots/<name>", "/banners/<name>"). The query after
    "?" is ignored; the name's percent escapes are decoded once, as UTF-8, before any check (a
    broken escape, bytes that are not UTF-8 or a NUL answer nothing). Anything else answers nothing. */
std::optional<juce8::WebBrowserComponent::Resource> serveUiResource (const juce::String& path);

/** One file of a cache folder: name is "<prefix>/<file>"; only a file whose parent is the folder
    itself is served, so sub-folders, ".." and absolute paths answer nothing. */
std::optional<juce8::WebBrowserComponent::Resource> serveCachedFile (const juce::File& folder, const juce::String& name);

/** The MIME type by the name's ending, case-sensitive; "application/octet-stream" when unknown. */
juce::String mimeTypeForPath (const juce::String& name);
