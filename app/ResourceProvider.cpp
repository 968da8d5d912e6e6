#include "app/ResourceProvider.h"

#include "services/DataDirectory.h"

#include <BinaryData.h>

#include <array>
#include <cstring>

namespace
{
struct EmbeddedFile
{
    const char* servedName;
    const char* resourceName;
};

constexpr std::array<EmbeddedFile, 3> embeddedFiles { {
    { "index.html", "index_html" },
    { "bundle.js", "bundle_js" },
    { "vanto-logo.svg", "vantologo_svg" },
} };

struct MimeRule
{
    const char* ending;
    const char* mimeType;
};

constexpr std::array<MimeRule, 5> mimeRules { {
    { ".html", "text/html" },
    { ".css", "text/css" },
    { ".js", "text/javascript" },
    { ".mjs", "text/javascript" },
    { ".svg", "image/svg+xml" },
} };

const char* const fallbackMimeType = "application/octet-stream";
const char* const rootName = "index.html";
const char* const mascotsPrefix = "mascots/";
const char* const bannersPrefix = "banners/";

juce::WebBrowserComponent::Resource makeResource (const void* bytes, size_t size, const juce::String& name)
{
    juce::WebBrowserComponent::Resource resource;
    resource.data.resize (size);

    if (size > 0)
        std::memcpy (resource.data.data(), bytes, size);

    resource.mimeType = mimeTypeForPath (name);
    return resource;
}

/** The name a request path asks for: "index.html" for the root, else the text after the first "/"
    up to the first "?". */
juce::String requestedName (const juce::String& path)
{
    if (path.isEmpty() || path == "/")
        return rootName;

    const auto slash = path.indexOfChar ('/');

    if (slash < 0)
        return {};

    return path.substring (slash + 1).upToFirstOccurrenceOf ("?", false, false);
}

std::optional<juce::WebBrowserComponent::Resource> serveEmbeddedFile (const juce::String& name)
{
    for (const auto& file : embeddedFiles)
    {
        if (name != file.servedName)
            continue;

        int size = 0;
        const auto* bytes = BinaryData::getNamedResource (file.resourceName, size);

        if (bytes == nullptr || size < 0)
            return std::nullopt;

        return makeResource (bytes, (size_t) size, name);
    }

    return std::nullopt;
}
} // namespace

std::optional<juce::WebBrowserComponent::Resource> serveUiResource (const juce::String& path)
{
    const auto name = requestedName (path);

    if (name.startsWith (mascotsPrefix))
        return serveCachedFile (dock::getMascotsDirectory(), name);

    if (name.startsWith (bannersPrefix))
        return serveCachedFile (dock::getBannersDirectory(), name);

    return serveEmbeddedFile (name);
}

std::optional<juce::WebBrowserComponent::Resource> serveCachedFile (const juce::File& folder, const juce::String& name)
{
    const auto slash = name.indexOfChar ('/');
    const auto relative = slash < 0 ? juce::String() : name.substring (slash + 1);
    const auto file = folder.getChildFile (relative);

    if (! file.existsAsFile() || file.getParentDirectory() != folder)
        return std::nullopt;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return std::nullopt;

    return makeResource (bytes.getData(), bytes.getSize(), name);
}

juce::String mimeTypeForPath (const juce::String& name)
{
    for (const auto& rule : mimeRules)
        if (name.endsWith (rule.ending))
            return rule.mimeType;

    return fallbackMimeType;
}
