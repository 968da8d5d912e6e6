#include "services/PluginBundle.h"

#include "services/AppInfo.h"
#include "services/JsonDocument.h"
#include "services/TextFromBytes.h"
#include "services/Utf16.h"

#include "platform/SmallFile.h"

#include <cstring>

namespace dock
{
namespace
{
    const char* const infoPlistPath = "Contents/Info.plist";
    const char* const moduleInfoPath = "Contents/Resources/moduleinfo.json";
    const char* const makerVendor = "VANTO";

    // JUCE's XML reader descends recursively, so hostile nesting could exhaust the stack of the
    // thread that scans (the message thread, or the uninstall pool's). This bounds it.
    constexpr int maxXmlMarkup = 1024; // '<' characters: no document nests deeper than it has tags

    // JUCE's XML reader searches the rest of the document for the ';' of every '&' it meets and
    // moves on by one character when there is none, so ampersands cost time each.
    constexpr int maxXmlAmpersands = 256;

    // The file's text (byte-order marks recognised, see textFromData), or the empty text when it is
    // empty, larger than a bundle file can be, or not a plain file (pipes and devices are not read).
    juce::String loadBundleFile (const juce::File& file)
    {
        const auto data = platform::readSmallFile (file.getFullPathName().toStdString(), (size_t) maxBundleFileBytes);
        return data.has_value() ? textFromData (data->data(), data->size()) : juce::String();
    }

    bool startsWith (juce::String::CharPointerType p, const char* text)
    {
        return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (text), (int) strlen (text)) == 0;
    }

    // Moves p past the first occurrence of the terminator; false when there is none.
    bool skipPast (juce::String::CharPointerType& p, const char* terminator)
    {
        const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));
        if (found < 0)
            return false;
        p += found + (int) strlen (terminator);
        return true;
    }

    // After an '&': one of XML's five named references or a character reference to a character
    // text may hold, up to its ';'. JUCE's reader steps past the end of the text on a character
    // reference that the text ends in, and writes any number it is given into its text.
    bool skipReference (juce::String::CharPointerType& p)
    {
        for (auto name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), (int) strlen (name)) == 0)
            {
                p += (int) strlen (name);
                return true;
            }
        }

        if (*p != '#')
            return false;
        ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;
        for (; *p != ';'; ++p)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p) : (p.isDigit() ? (int) (*p - '0') : -1);
            if (digit < 0 || ++digits > 8)
                return false;
            code = code * (hex ? 16 : 10) + digit;
        }
        ++p;
        return digits > 0 && code > 0 && utf16::isCharacterCode (code);
    }

    // A document type ends where its '<' and '>' balance, as JUCE's reader sees it: a comment
    // inside it is no comment.
    bool skipDocumentType (juce::String::CharPointerType& p)
    {
        p += (int) strlen ("<!DOCTYPE");
        for (int depth = 1; depth > 0;)
        {
            if (p.isEmpty())
                return false;
            const auto c = p.getAndAdvance();
            depth += c == '<' ? 1 : (c == '>' ? -1 : 0);
        }
        return true;
    }

    // Passes over what JUCE's reader passes over before the first element, by its rules: blanks,
    // comments, processing instructions (the XML declaration among them) and the document type.
    // False when one of them does not end.
    bool skipProlog (juce::String::CharPointerType& p)
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (startsWith (p, "<!--"))
            {
                p += 4;
                if (! skipPast (p, "-->"))
                    return false;
            }
            else if (startsWith (p, "<?"))
            {
                p += 2;
                if (! skipPast (p, "?>"))
                    return false;
            }
            else if (startsWith (p, "<!DOCTYPE"))
            {
                if (! skipDocumentType (p))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // "<!ENTITY" in any case of its ASCII letters. JUCE's reader would also take other letters that
    // upper-case to them ("ı" for "I") for the marker, but a declared entity takes effect only
    // through a named reference, which isSafeXml refuses anyway.
    bool containsEntityDeclaration (const juce::String& text)
    {
        const char* const marker = "<!ENTITY";
        const auto markerLength = std::strlen (marker);

        for (auto* at = std::strstr (text.toRawUTF8(), "<!"); at != nullptr; at = std::strstr (at + 2, "<!"))
        {
            size_t i = 2;
            while (i < markerLength && (at[i] | 0x20) == (marker[i] | 0x20)) // ASCII letters only: case folded
                ++i;
            if (i == markerLength)
                return true;
        }
        return false;
    }

    // Entity declarations are refused, as XML from outside should be: JUCE's reader expands declared
    // entities, markup included, with no bound on their size or on how they nest. So are processing
    // instructions once the first element has begun (JUCE's reader goes round in circles on one
    // inside an element followed by text) and references JUCE's reader cannot take safely.
    // From the first element on, the scan passes over nothing, comments and CDATA sections
    // included: JUCE's reader has rules of its own for where they are what they seem ("<!--" in a
    // closing tag or an attribute value is none, a malformed tag ends early), and a check that
    // skipped what the reader then parses would let a processing instruction or a reference through.
    bool isSafeXml (const juce::String& text)
    {
        if (containsEntityDeclaration (text))
            return false;

        auto p = text.getCharPointer();
        if (! skipProlog (p))
            return false;

        // '<' and '&' are single bytes that no other character's UTF-8 bytes contain, so the text's
        // bytes are searched for them directly.
        int markup = 0, ampersands = 0;
        for (auto* at = std::strpbrk (p.getAddress(), "<&"); at != nullptr; at = std::strpbrk (at, "<&"))
        {
            if (*at++ == '<')
            {
                if (++markup > maxXmlMarkup || *at == '?')
                    return false;
                continue;
            }

            juce::String::CharPointerType reference (at);
            if (++ampersands > maxXmlAmpersands || ! skipReference (reference))
                return false;
            at = reference.getAddress();
        }
        return true;
    }

    std::unique_ptr<juce::XmlElement> parsePlist (const juce::String& text)
    {
        if (text.isEmpty() || ! isSafeXml (text))
            return {};

        // Parsed from text, not from the file, so that the reader never opens a file the
        // document names (an external DTD or entity).
        return juce::XmlDocument (text).getDocumentElement();
    }

    juce::XmlElement* firstChildTagged (const juce::XmlElement& parent, const char* tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;
        return nullptr;
    }

    juce::String wholeText (const juce::XmlElement& node)
    {
        return node.getAllSubText().trim();
    }

    // readPlistString on the file's text: each call parses the text anew.
    juce::String plistStringIn (const juce::String& plistText, const juce::String& key)
    {
        const auto root = parsePlist (plistText);
        if (root == nullptr)
            return {};

        const auto* dict = firstChildTagged (*root, "dict");
        if (dict == nullptr)
            return {};

        for (auto* child : dict->getChildIterator())
        {
            if (! child->getTagName().equalsIgnoreCase ("key") || wholeText (*child) != key)
                continue;

            const auto* value = child->getNextElement();
            return value != nullptr ? wholeText (*value) : juce::String();
        }
        return {};
    }
} // namespace

juce::String readPlistString (const juce::File& plist, const juce::String& key)
{
    return plistStringIn (loadBundleFile (plist), key);
}

bool readModuleInfo (const juce::File& bundle, juce::String& name, juce::String& version,
                     juce::String& classId, juce::String& vendor)
{
    // A missing file, a folder or an unreadable one loads as empty text, which is no object.
    const auto json = parseJsonDocument (loadBundleFile (bundle.getChildFile (moduleInfoPath)));
    if (json.getDynamicObject() == nullptr)
        return false;

    name = json["Name"].toString();
    version = json["Version"].toString();

    const auto& factoryInfo = json["Factory Info"];
    vendor = factoryInfo.getDynamicObject() != nullptr ? factoryInfo["Vendor"].toString() : juce::String();

    if (const auto* classes = json["Classes"].getArray(); classes != nullptr && ! classes->isEmpty())
    {
        const auto& first = classes->getReference (0);
        classId = first.getDynamicObject() != nullptr ? first["CID"].toString() : juce::String();
    }

    return name.isNotEmpty() || version.isNotEmpty();
}

juce::String makeBundleId (const juce::String& productName)
{
    const auto compact = productName.trim().removeCharacters (" ").toLowerCase();
    return compact.isEmpty() ? juce::String() : bundleIdPrefix() + compact;
}

bool readPluginBundle (const juce::File& bundle, PluginFormat format, PluginScope scope, PluginLocation& location)
{
    if (! bundle.isDirectory())
        return false;

    PluginLocation read;
    read.format = format;
    read.scope = scope;
    read.path = bundle;

    // Read once; parsed once for each key, as readPlistString does.
    const auto plistText = loadBundleFile (bundle.getChildFile (infoPlistPath));
    read.bundleId = plistStringIn (plistText, "CFBundleIdentifier");
    read.version = plistStringIn (plistText, "CFBundleShortVersionString");

    juce::String moduleName, moduleVersion, moduleClassId, moduleVendor;
    const bool ok = readModuleInfo (bundle, moduleName, moduleVersion, moduleClassId, moduleVendor);

    if (read.version.isEmpty())
        read.version = moduleVersion;

    if (ok)
    {
        if (read.bundleId.isEmpty() && moduleVendor == makerVendor)
            read.bundleId = makeBundleId (moduleName);

        read.name = moduleName; // empty when the module names none; the folder's name follows
    }

    if (read.name.isEmpty())
        read.name = bundle.getFileNameWithoutExtension();

    read.classId = moduleClassId;

    if (read.bundleId.isEmpty() && read.classId.isEmpty())
        return false;

    location = read;
    return true;
}
} // namespace dock
