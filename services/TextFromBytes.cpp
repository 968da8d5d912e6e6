/*
 * Turns outside bytes into juce::String. textFromData picks a decoding from the byte-order mark
 * and cuts the text at the first NUL. It takes UTF-8 only when platform::isValidUtf8Text accepts
 * the bytes, and otherwise decodes them byte by byte as Windows-1252. The UTF-16 and Windows-1252
 * decoders build a vector of code points, and textFromCharacters ends it with a zero and reads it
 * as UTF-32.
 */
#include "services/TextFromBytes.h"

#include "platform/Utf8.h"
#include "services/Utf16.h"

#include <vector>

namespace dock
{
namespace
{
    using Characters = std::vector<juce::juce_wchar>;

    juce::String textFromCharacters (Characters chars)
    {
        // The terminating zero is needed because CharPointer_UTF32 reads up to a zero; both
        // decoders stop at the first NUL, so no earlier zero can cut the text.
        chars.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (chars.data()));
    }

    // Well-formed UTF-8 without NUL (checked by the caller) taken as it is. juce::String reads the
    // first character of a range before it looks at the range's end: an empty range (a file that
    // held only a byte-order mark) must not reach it.
    juce::String textFromValidUtf8 (std::string_view bytes)
    {
        if (bytes.empty())
            return {};
        return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
    }

    juce::juce_wchar windows1252Character (unsigned char byte)
    {
        // 0x80 to 0x9f; the five unassigned bytes keep their own value.
        static const juce::juce_wchar upper[32] = {
            0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
            0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178
        };
        // Bytes below 0x80 and from 0xa0 upward map to the code point of the same value; for
        // example, 0xe9 becomes U+00E9.
        return byte >= 0x80 && byte < 0xa0 ? upper[byte - 0x80] : byte;
    }

    Characters decodeWindows1252 (std::string_view bytes)
    {
        Characters chars;
        chars.reserve (bytes.size());
        for (auto byte : bytes)
        {
            if (byte == '\0')
                break;
            chars.push_back (windows1252Character ((unsigned char) byte));
        }
        return chars;
    }

    Characters decodeUtf16 (const juce::uint8* bytes, size_t numUnits, bool bigEndian)
    {
        auto unitAt = [&] (size_t i) -> juce::uint32 {
            const auto a = bytes[2 * i], b = bytes[2 * i + 1];
            // The bytes 0x41 0x00 give 0x0041 when little-endian and 0x4100 when big-endian.
            return bigEndian ? (juce::uint32) ((a << 8) | b) : (juce::uint32) ((b << 8) | a);
        };

        Characters chars;
        chars.reserve (numUnits);

        for (size_t i = 0; i < numUnits; ++i)
        {
            const auto unit = unitAt (i);
            if (unit == 0)
                break;

            // A pair is joined only when a following unit exists, so a high surrogate in the last
            // unit is not paired and becomes U+FFFD.
            if (utf16::isHighSurrogate (unit) && i + 1 < numUnits)
            {
                const auto low = unitAt (i + 1);
                if (utf16::isLowSurrogate (low))
                {
                    chars.push_back (utf16::joinSurrogates (unit, low));
                    ++i;
                    continue;
                }
            }

            chars.push_back ((juce::juce_wchar) (utf16::isSurrogate (unit) ? 0xfffd : unit));
        }
        return chars;
    }
} // namespace

std::optional<juce::String> textFromUtf8 (std::string_view bytes)
{
    if (! platform::isValidUtf8Text (bytes))
        return std::nullopt;
    return textFromValidUtf8 (bytes);
}

juce::String textFromData (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (bytes == nullptr || size == 0)
        return {};

    // Both UTF-16 marks are recognised. The unit count drops an odd trailing byte: for a size of
    // 7, (7 - 2) / 2 gives 2 units, and the last byte is ignored.
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return textFromCharacters (decodeUtf16 (bytes + 2, (size - 2) / 2, bytes[0] == 0xfe));

    std::string_view text (reinterpret_cast<const char*> (bytes), size);
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        text.remove_prefix (3);

    // When there is no NUL, find returns npos and substr keeps the whole text.
    text = text.substr (0, text.find ('\0'));

    // A file holding only a UTF-8 mark leaves empty text here, and textFromValidUtf8 returns it as
    // empty.
    if (platform::isValidUtf8Text (text))
        return textFromValidUtf8 (text);
    return textFromCharacters (decodeWindows1252 (text));
}

juce::String loadTextFile (const juce::File& file)
{
    juce::MemoryBlock data;
    // An unreadable file gives the same empty text as an empty one.
    if (! file.loadFileAsData (data))
        return {};
    return textFromData (data.getData(), data.getSize());
}
} // namespace dock
