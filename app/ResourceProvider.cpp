/*
 * Serves the web view's resource requests from two sources: page files compiled in as binary
 * resources, looked up through a fixed name table, and files read from the mascot and banner cache
 * folders. A request path is reduced to a name, percent-decoded once, then routed by its folder
 * prefix. Everything answered is copied into a Resource whose MIME type comes from the name's
 * ending.
 */
#include "app/ResourceProvider.h"

#include "platform/Utf8.h"
#include "services/DataDirectory.h"

#include "PageContract.h"

#include <BinaryData.h>

#include <array>
#include <cstring>
#include <string>

namespace
{
struct EmbeddedFile
{
    const char* servedName;
    const char* resourceName;
};

// Maps each served name to its binary-resource name; a name outside this table is never served
// from the binary.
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

// The rules are checked in order, and the first matching ending wins.
constexpr std::array<MimeRule, 5> mimeRules { {
    { ".html", "text/html" },
    { ".css", "text/css" },
    { ".js", "text/javascript" },
    { ".mjs", "text/javascript" },
    { ".svg", "image/svg+xml" },
} };

const char* const fallbackMimeType = "application/octet-stream";
const char* const rootName = "index.html";

/** A cache folder's address ("/mascots/") as the start of a requested name ("mascots/"). */
juce::String requestPrefixOf (const char* folderAddress)
{
    return juce::String (folderAddress).substring (1);
}

juce8::WebBrowserComponent::Resource makeResource (const void* bytes, size_t size, const juce::String& name)
{
    juce8::WebBrowserComponent::Resource resource;
    resource.data.resize (size);

    // An empty file leaves the buffer empty, and memcpy is skipped because its pointers need not
    // be valid then.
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

    // Everything up to the first slash is dropped: "/bundle.js?v=2" gives "bundle.js", and
    // "/mascots/a.svg" gives "mascots/a.svg", which keeps its folder prefix for routing.
    return path.substring (slash + 1).upToFirstOccurrenceOf ("?", false, false);
}

/** The name with its percent escapes decoded once, as UTF-8 (the web view escapes every byte of
    a non-ASCII name, so /mascots/zirpl%C3%B6n.svg asks for "zirplön.svg"); nothing when an escape
    is broken or the bytes are not UTF-8 text without NUL. */
std::optional<juce::String> decodePercentEscapes (const juce::String& name)
{
    const auto text = name.toStdString();
    std::string bytes;
    bytes.reserve (text.size());

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            bytes += text[i];
            continue;
        }

        // A '%' needs two hex digits after it. "%C3" gives 12 and 3, so the byte is 12*16+3 = 195.
        // A '%' in the last two places or a non-hex digit ends decoding with nothing.
        const auto high = i + 2 < text.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i + 1]) : -1;
        const auto low = i + 2 < text.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;

        bytes += (char) (high * 16 + low);
        // Skips the two digits just consumed, so a decoded '%' (from "%25") is not read as the
        // start of a new escape.
        i += 2;
    }

    if (! platform::isValidUtf8Text (bytes))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

std::optional<juce8::WebBrowserComponent::Resource> serveEmbeddedFile (const juce::String& name)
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

std::optional<juce8::WebBrowserComponent::Resource> serveUiResource (const juce::String& path)
{
    // Decoding comes before the prefix checks, so an escaped "/" or ".." is judged in its decoded
    // form by serveCachedFile.
    const auto decoded = decodePercentEscapes (requestedName (path));

    if (! decoded)
        return std::nullopt;

    const auto& name = *decoded;

    if (name.startsWith (requestPrefixOf (dock::pageContract::mascotsFolder)))
        return serveCachedFile (dock::getMascotsDirectory(), name);

    if (name.startsWith (requestPrefixOf (dock::pageContract::bannersFolder)))
        return serveCachedFile (dock::getBannersDirectory(), name);

    return serveEmbeddedFile (name);
}

std::optional<juce8::WebBrowserComponent::Resource> serveCachedFile (const juce::File& folder, const juce::String& name)
{
    const auto slash = name.indexOfChar ('/');
    const auto relative = slash < 0 ? juce::String() : name.substring (slash + 1);
    const auto file = folder.getChildFile (relative);

    // getChildFile resolves the relative part, so "mascots/../x" or "mascots/sub/a.svg" ends up
    // outside the folder itself and is refused. An empty relative part names the folder, which is
    // no file.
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
