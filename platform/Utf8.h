// Checking bytes from the system before they are taken for text.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform
{
/** Length in bytes of the well-formed UTF-8 sequence at the start of the bytes, or 0 when they do
    not start with one: no overlong forms, no surrogates, nothing beyond U+10FFFF, nothing cut off.
    A NUL byte counts as a sequence of its own. */
inline size_t utf8SequenceLength (std::string_view bytes)
{
    if (bytes.empty())
        return 0;

    const auto lead = (unsigned char) bytes[0];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)       { length = 2; }
    else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
    else if (lead == 0xed)                  { length = 3; high = 0x9f; } // no surrogates
    else if (lead >= 0xe1 && lead <= 0xef)  { length = 3; }
    else if (lead == 0xf0)                  { length = 4; low = 0x90; }
    else if (lead >= 0xf1 && lead <= 0xf3)  { length = 4; }
    else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
    else                                    { return 0; }

    if (bytes.size() < length)
        return 0;

    const auto second = (unsigned char) bytes[1];
    if (second < low || second > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (((unsigned char) bytes[i] & 0xc0) != 0x80)
            return 0;

    return length;
}

/** Whether the bytes are well-formed UTF-8 holding no NUL: what every path and text the platform
    layer hands out must be. */
inline bool isValidUtf8Text (std::string_view bytes)
{
    while (! bytes.empty())
    {
        const auto length = utf8SequenceLength (bytes);
        if (length == 0 || bytes[0] == '\0')
            return false;
        bytes.remove_prefix (length);
    }
    return true;
}
} // namespace platform
