// The address and file-name rules that the installer applies to outside input.
#include "services/InstallerRules.h"

#include "services/DownloadHost.h"

#include <cwctype>

namespace dock
{
namespace
{
    const juce::String httpsScheme ("https://");
    constexpr int maxFileNameCharacters = 120;

    bool isKeptFileNameCharacter (juce::juce_wchar c)
    {
        if (c == ' ' || c == '-' || c == '.' || c == '_')
            return true;
        return std::iswalnum ((wint_t) (c & 0xffff)) != 0;
    }
} // namespace

bool isTrustedDownloadUrl (const juce::String& address)
{
    return isTrustedDownloadUrl (address, compiledInDownloadHost().name);
}

bool isTrustedDownloadUrl (const juce::String& address, const juce::String& hostName)
{
    if (! address.startsWith (httpsScheme))
        return false;

    const auto authority = address.substring (httpsScheme.length())
                               .upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false);
    const auto host = authority.upToFirstOccurrenceOf (":", false, false);

    // What follows the host may only be a port: "host:443@elsewhere" names "elsewhere" as the host.
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);
    if (! port.containsOnly ("0123456789"))
        return false;

    return hostName.isNotEmpty() && host.equalsIgnoreCase (hostName);
}

juce::String sanitiseFileName (const juce::String& text)
{
    const auto lastPart = text.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false).trim();

    juce::String kept;
    for (auto p = lastPart.getCharPointer(); ! p.isEmpty(); ++p)
        if (isKeptFileNameCharacter (*p))
            kept += *p;

    // Leading full stops go: ".", ".." and "..." name folders or nothing, and a name such as
    // ".bashrc" would replace a hidden file of the user's when Downloads is the home folder.
    kept = kept.trim().substring (0, maxFileNameCharacters).trimCharactersAtStart (". ");
    if (kept.trim().isEmpty())
        return {};

    return kept;
}
} // namespace dock
