// A minimal, bounds-checked reader of DER encodings (definite lengths, low tag numbers), enough
// for the few Authenticode structures that libcrypto has no parser for.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>

namespace platform::authenticode
{
struct DerSpan
{
    const unsigned char* data = nullptr;
    size_t size = 0;

    bool equals (const unsigned char* bytes, size_t length) const
    {
        return size == length && std::memcmp (data, bytes, length) == 0;
    }
};

struct DerElement
{
    unsigned char tag = 0;
    DerSpan content;   // the value without tag and length
    DerSpan rest;      // what follows the element in the span it was read from
};

namespace der
{
    constexpr unsigned char sequence = 0x30;
    constexpr unsigned char objectIdentifier = 0x06;
    constexpr unsigned char octetString = 0x04;

    /** The element at the start of the span, when it is well formed and has the expected tag. */
    inline std::optional<DerElement> read (DerSpan in, unsigned char expectedTag)
    {
        if (in.data == nullptr || in.size < 2 || in.data[0] != expectedTag)
            return std::nullopt;

        size_t pos = 1;
        size_t length = in.data[pos++];
        if (length & 0x80)
        {
            const size_t count = length & 0x7f;
            if (count == 0 || count > 4 || in.size - pos < count)
                return std::nullopt; // indefinite or absurd lengths are no DER here
            length = 0;
            for (size_t i = 0; i < count; ++i)
                length = (length << 8) | in.data[pos++];
        }

        if (length > in.size - pos)
            return std::nullopt;

        DerElement element;
        element.tag = in.data[0];
        element.content = { in.data + pos, length };
        element.rest = { in.data + pos + length, in.size - pos - length };
        return element;
    }
} // namespace der
} // namespace platform::authenticode
