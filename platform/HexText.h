// Lower-case hexadecimal text of bytes, shared by the platform implementations (no system call).
#pragma once

#include <cstddef>
#include <string>

namespace platform::hex
{
/** Two lower-case hexadecimal digits per byte, high nibble first. */
inline std::string lowerHex (const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve (size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}
} // namespace platform::hex
