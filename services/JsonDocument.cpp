/*
 * Turns untrusted JSON text into juce::var trees, writes var trees back as JSON that reads back to
 * the same values, and offers lenient member accessors for reading them. JsonReader walks a
 * character pointer recursively and throws SyntaxError on any fault; parseJsonDocument catches it
 * and answers with a void var. JsonWriter streams into a MemoryOutputStream: it leaves string
 * escaping and plain values to juce::JSON, but writes doubles through numberText and lays out
 * arrays and objects itself. writeJsonFile joins jsonFileText to replaceFileWithText once the
 * parent folder exists. Every json accessor first checks hasMember and isPlainValue, so an object
 * or array where a plain value belongs gives the fallback.
 */
#include "services/JsonDocument.h"

#include "services/FileReplace.h"
#include "services/Utf16.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace dock
{
namespace
{
    // Uses juce's white-space test, not JSON's four characters, so any character juce counts as
    // white space separates tokens.
    bool isJsonWhitespace (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isWhitespace (c);
    }

    // An empty tag thrown by JsonReader::fail. It unwinds any depth of recursion back to
    // parseJsonDocument, which catches it.
    struct SyntaxError
    {
    };

    // The JSON reader behind parseJsonDocument. It takes what juce's reader takes (strings in
    // either quote, unknown escapes as the escaped character, leading zeros, a comma before a
    // closing bracket, one value read and the rest ignored) and gives the same values, except where juce's reader is unsafe or loses
    // data: \u escapes of a surrogate pair are joined into one character (juce's writer writes
    // characters beyond U+FFFF that way), an integer beyond 64 bits becomes a double, and a number
    // beyond the double range is an error, since no file could keep it.
    class JsonReader
    {
    public:
        // Holds only a pointer into the caller's text, so the text must outlive the reader. The
        // text's terminating zero marks the end of input for every loop below.
        explicit JsonReader (const juce::String& text) : p (text.getCharPointer()) {}

        // Empty or all-white-space text gives void without error. Otherwise the document must open
        // with an object or array, and nothing after that first value is ever examined.
        juce::var readDocument()
        {
            skipWhitespace();
            if (*p == 0)
                return {};
            if (*p != '{' && *p != '[')
                fail();
            return readValue (0);
        }

    private:
        juce::String::CharPointerType p;

        [[noreturn]] static void fail() { throw SyntaxError(); }

        void skipWhitespace()
        {
            while (*p != 0 && isJsonWhitespace (*p))
                ++p;
        }

        // Advances only on a match, so a failed test leaves p in place for the caller's next
        // alternative.
        bool matchIf (juce::juce_wchar c)
        {
            if (*p != c)
                return false;
            ++p;
            return true;
        }

        // Matches the rest of a keyword whose first letter readValue has already consumed, so
        // "tru" followed by anything else fails. What follows the keyword is left for the
        // enclosing object or array to check.
        void expectWord (const char* rest)
        {
            for (; *rest != 0; ++rest)
                if (! matchIf ((juce::juce_wchar) *rest))
                    fail();
        }

        // Dispatches on the first character after white space. depth counts the open containers:
        // readObject and readArray receive depth + 1 and check it, so with maxJsonNesting at 64
        // the 65th nested bracket fails.
        juce::var readValue (int depth)
        {
            skipWhitespace();
            const auto c = p.getAndAdvance();
            switch (c)
            {
                case '{':  return readObject (depth + 1);
                case '[':  return readArray (depth + 1);
                case '"':
                case '\'': return readString (c);
                // White space may stand between a minus and its digits, so "- 5" reads as -5.
                case '-':  skipWhitespace(); return readNumber (true);
                case 't':  expectWord ("rue");  return true;
                case 'f':  expectWord ("alse"); return false;
                case 'n':  expectWord ("ull");  return {};
                default:   break;
            }

            // A digit was consumed by getAndAdvance, so p steps back to let readNumber see the
            // whole integer part.
            if (c >= '0' && c <= '9')
            {
                --p;
                return readNumber (false);
            }
            fail();
        }

        juce::var readObject (int depth)
        {
            if (depth > maxJsonNesting)
                fail();

            // The unique_ptr frees the partly filled object if a SyntaxError is thrown. release
            // hands the object to the var, which then owns it.
            auto object = std::make_unique<juce::DynamicObject>();
            for (;;) // a comma before the closing brace is allowed, as juce's reader allows it
            {
                skipWhitespace();
                if (matchIf ('}'))
                    break;
                if (! matchIf ('"'))
                    fail();
                // Names must use double quotes and must not be empty, since each becomes a
                // juce::Identifier. A repeated name goes through setProperty again, so the later
                // value replaces the earlier one.
                const auto name = readString ('"');
                if (name.isEmpty())
                    fail();
                skipWhitespace();
                if (! matchIf (':'))
                    fail();
                // A member's value is read at the object's own depth; only a nested container adds
                // a level.
                object->setProperty (juce::Identifier (name), readValue (depth));
                skipWhitespace();
                if (matchIf (','))
                    continue;
                if (matchIf ('}'))
                    break;
                fail();
            }
            return juce::var (object.release());
        }

        juce::var readArray (int depth)
        {
            if (depth > maxJsonNesting)
                fail();

            juce::Array<juce::var> elements;
            for (;;) // as with objects, a comma may stand before the closing bracket
            {
                skipWhitespace();
                if (matchIf (']'))
                    break;
                // Text that ends inside the array fails here, before readValue would consume the
                // terminating zero.
                if (*p == 0)
                    fail();
                elements.add (readValue (depth));
                skipWhitespace();
                if (matchIf (','))
                    continue;
                if (matchIf (']'))
                    break;
                fail();
            }
            return elements;
        }

        // Reads exactly four hex digits into one 16-bit unit, so "00e9" gives 0xe9. A non-hex
        // character, the terminating zero included, fails.
        juce::juce_wchar readHexUnit()
        {
            juce::juce_wchar unit = 0;
            for (int i = 0; i < 4; ++i)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());
                if (digit < 0)
                    fail();
                unit = (unit << 4) | (juce::juce_wchar) digit;
            }
            return unit;
        }

        // After "\u": one character, a surrogate pair's two escapes joined.
        juce::juce_wchar readUnicodeEscape()
        {
            const auto unit = readHexUnit();
            if (utf16::isHighSurrogate (unit) && p[0] == '\\' && p[1] == 'u')
            {
                auto next = p;
                p += 2;
                const auto low = readHexUnit();
                if (utf16::isLowSurrogate (low))
                    return utf16::joinSurrogates (unit, low);
                p = next;
            }
            return unit;
        }

        juce::juce_wchar readEscape()
        {
            const auto c = p.getAndAdvance();
            switch (c)
            {
                case 'a': return '\a';
                case 'b': return '\b';
                case 'f': return '\f';
                case 'n': return '\n';
                case 'r': return '\r';
                case 't': return '\t';
                case 'u': return readUnicodeEscape();
                default:  return c; // quotes, backslash, slash, and any other character as itself
            }
        }

        // Gathers UTF-32 characters and builds the String from a buffer that ends in a zero.
        // Because a zero ends that buffer, a zero character inside a string can only fail. A raw
        // line break inside the quotes is kept as it is.
        juce::String readString (juce::juce_wchar quote)
        {
            std::vector<juce::juce_wchar> chars;
            for (;;)
            {
                auto c = p.getAndAdvance();
                if (c == quote)
                    break;
                if (c == '\\')
                    c = readEscape();
                if (c == 0)
                    fail();
                chars.push_back (utf16::isCharacterCode (c) ? c : 0xfffd);
            }
            chars.push_back (0);
            return juce::String (juce::CharPointer_UTF32 (chars.data()));
        }

        std::string readDigits()
        {
            std::string digits;
            while (p.isDigit())
                digits += (char) p.getAndAdvance();
            return digits;
        }

        // Rebuilds the number as an ASCII literal for from_chars. A bare point gets a zero
        // fraction, so "1." and "1.e5" become "1.0" and "1.0e5", and an exponent needs at least
        // one digit. Leading zeros pass, so "007" reads as 7.
        juce::var readNumber (bool negative)
        {
            if (! p.isDigit())
                fail();

            std::string literal = negative ? "-" : "";
            const auto integerPart = readDigits();
            literal += integerPart;

            bool isInteger = true;
            if (*p == '.')
            {
                ++p;
                isInteger = false;
                literal += '.';
                const auto fraction = readDigits();
                literal += fraction.empty() ? "0" : fraction;
            }
            if (*p == 'e' || *p == 'E')
            {
                ++p;
                isInteger = false;
                literal += 'e';
                if (*p == '+' || *p == '-')
                    literal += (char) p.getAndAdvance();
                const auto exponent = readDigits();
                if (exponent.empty())
                    fail();
                literal += exponent;
            }

            // The number must be followed by a character that can end a value, so "12abc" fails
            // and so does "1.2.3".
            const auto end = *p;
            if (! (end == 0 || end == ',' || end == '}' || end == ']' || isJsonWhitespace (end)))
                fail();

            // Only a number with neither a point nor an exponent tries the integer path, so "2.0"
            // stays a double. "-9223372036854775808" has magnitude 2^63, which is over int64's
            // maximum, so it falls through and is read as a double.
            if (isInteger)
                if (auto value = integerValue (integerPart, negative))
                    return *value;

            return doubleValue (literal);
        }

        // Within 64 bits, as juce's reader gives it: an int when the magnitude fits 31 bits.
        static std::optional<juce::var> integerValue (const std::string& digits, bool negative)
        {
            juce::uint64 magnitude = 0;
            for (auto digit : digits)
            {
                // Stops before magnitude * 10 + 9 could pass 2^64 - 1. That bound is
                // 1844674407370955160, so a 20-digit literal such as 18446744073709551615 gives up
                // here instead of wrapping.
                if (magnitude > (std::numeric_limits<juce::uint64>::max() - 9) / 10)
                    return std::nullopt;
                magnitude = magnitude * 10 + (juce::uint64) (digit - '0');
            }
            if (magnitude > (juce::uint64) std::numeric_limits<juce::int64>::max())
                return std::nullopt;

            const auto value = negative ? -(juce::int64) magnitude : (juce::int64) magnitude;
            // Any magnitude with a bit at 2^31 or above stays int64. So 2147483648 is int64, and
            // so is -2147483648 even though it would fit an int.
            if ((magnitude >> 31) != 0)
                return juce::var (value);
            return juce::var ((int) value);
        }

        // from_chars reports out of range both for overflow and for underflow. Only overflow is an
        // error; underflow reads as zero with the literal's sign, so 1e-400 gives 0.0 and -1e-400
        // gives -0.0.
        static juce::var doubleValue (const std::string& literal)
        {
            double value = 0;
            const auto* first = literal.data();
            const auto* last = first + literal.size();
            const auto result = std::from_chars (first, last, value);

            if (result.ec == std::errc::result_out_of_range)
            {
                if (isTooLarge (literal))
                    fail();
                return literal.front() == '-' ? -0.0 : 0.0;
            }
            // Any other parse error, or a result that is not finite, fails, so no infinity ever
            // reaches a var.
            if (result.ec != std::errc() || ! std::isfinite (value))
                fail();
            return value;
        }

        // For a number from_chars found out of range: whether its magnitude is too large rather
        // than too small. The decimal exponent of its first significant digit decides.
        static bool isTooLarge (const std::string& literal)
        {
            // Take "0.00012e-400". The point is at 1 and the first significant digit is at 5, so
            // placeOfFirst is -4 and the total is -404, which is too small. For "1e400",
            // placeOfFirst is 0 and the total is 400, which is too large.
            const auto mantissaEnd = std::min (literal.find ('e'), literal.size());
            const auto point = std::min (literal.find ('.'), mantissaEnd);
            const auto firstSignificant = literal.find_first_of ("123456789");
            if (firstSignificant == std::string::npos || firstSignificant >= mantissaEnd)
                return false; // zero

            juce::int64 exponent = 0;
            if (mantissaEnd < literal.size())
            {
                const bool negative = literal[mantissaEnd + 1] == '-';
                for (auto i = mantissaEnd + 1; i < literal.size(); ++i)
                    if (literal[i] >= '0' && literal[i] <= '9')
                        exponent = std::min<juce::int64> (exponent * 10 + (literal[i] - '0'), 1000000000);
                if (negative)
                    exponent = -exponent;
            }

            const auto placeOfFirst = firstSignificant < point ? (juce::int64) (point - firstSignificant) - 1
                                                               : -(juce::int64) (firstSignificant - point);
            return exponent + placeOfFirst >= 0;
        }
    };

    // Everything but objects and arrays counts as plain, void included.
    bool isPlainValue (const juce::var& value)
    {
        return ! (value.isObject() || value.isArray());
    }

    // Saturates where the cast would be out of range: 1e19 gives the int64 maximum, -1e19 gives
    // the minimum, and NaN gives 0. Within range the cast truncates toward zero, so -2.7 gives -2.
    juce::int64 truncateToInt64 (double value)
    {
        if (std::isnan (value))
            return 0;
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        constexpr double limit = 9223372036854775808.0;
        if (value >= limit)
            return std::numeric_limits<juce::int64>::max();
        if (value <= -limit)
            return std::numeric_limits<juce::int64>::min();
        return static_cast<juce::int64> (value);
    }

    int clampToInt (juce::int64 value)
    {
        // Pins the value to the int range: 3000000000 gives 2147483647, and -3000000000 gives
        // -2147483648.
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
    }

    // juce's String::getIntValue (the C library's atoi), without its overflow: the leading
    // integer after white space, with an optional sign.
    int leadingInteger (const juce::String& text)
    {
        auto p = text.getCharPointer();
        // Skips space and the control characters tab through carriage return, takes one optional
        // sign, then reads digits. The magnitude is capped at 2^32 so the loop cannot overflow,
        // and clampToInt does the rest. So "  -99999999999x" gives the int minimum and "abc" gives
        // 0.
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        const bool negative = *p == '-';
        if (negative || *p == '+')
            ++p;

        juce::int64 magnitude = 0;
        for (; p.isDigit(); ++p)
            magnitude = std::min<juce::int64> (magnitude * 10 + (*p - '0'), (juce::int64) 1 << 32);

        return clampToInt (negative ? -magnitude : magnitude);
    }

    // True only when the whole text parses as a double equal to the value. A stray trailing
    // character or any rounding difference makes numberText format the number itself.
    bool readsBackExactly (const juce::String& text, double value)
    {
        const auto utf8 = text.toStdString();
        double parsed = 0;
        const auto result = std::from_chars (utf8.data(), utf8.data() + utf8.size(), parsed);
        return result.ec == std::errc() && result.ptr == utf8.data() + utf8.size() && parsed == value;
    }

    // Prefers juce's text so that files match juce's own writer. %.17g is used only when that text
    // loses the value. A whole value such as 12345678901234568 gets ".0" appended, so it still
    // reads back as a double.
    juce::String numberText (double value)
    {
        if (! std::isfinite (value))
            return "null";

        const auto juceText = juce::var (value).toString();
        if (readsBackExactly (juceText, value))
            return juceText;

        char digits[40];
        std::snprintf (digits, sizeof (digits), "%.17g", value);
        juce::String text (digits);
        // Kept a real number: digits alone would read back as an integer.
        return text.containsAnyOf (".eEn") ? text : text + ".0";
    }

    // Each jsonText call makes a fresh writer, because out only ever accumulates and is never
    // cleared.
    class JsonWriter
    {
    public:
        explicit JsonWriter (bool oneLine) : allOnOneLine (oneLine) {}

        juce::String write (const juce::var& value)
        {
            writeValue (value, 0);
            return out.toUTF8();
        }

    private:
        static constexpr int indentSize = 2;
        juce::MemoryOutputStream out;
        bool allOnOneLine;

        // Strings and doubles are tested first because this writer handles them itself. Whatever
        // is left and is neither array nor object (null, true, false, integers) goes to
        // juce::JSON::toString.
        void writeValue (const juce::var& value, int indent)
        {
            if (value.isString())
                out << '"' << juce::JSON::escapeString (value.toString()) << '"';
            else if (value.isDouble())
                out << numberText (static_cast<double> (value));
            else if (const auto* array = value.getArray())
                writeArray (*array, indent);
            else if (auto* object = value.getDynamicObject())
                writeObject (object->getProperties(), indent);
            else
                out << juce::JSON::toString (value, allOnOneLine); // null, true, false, integers
        }

        // juce breaks the line inside an empty object but not inside an empty array.
        template <typename WriteItem>
        void writeItems (int count, int indent, char open, char close, bool breakWhenEmpty, WriteItem&& writeItem)
        {
            // breaks decides whether the opening bracket ends its line and whether the closing
            // bracket is indented. Multi-line output at indent 2 gives each item 4 spaces and ends
            // each item with "," and a line end, the last with only a line end. One-line output
            // joins items with ", ", as in [1, 2]. An empty array is "[]", and an empty object
            // still breaks its line.
            const bool breaks = ! allOnOneLine && (count > 0 || breakWhenEmpty);
            out << open;
            if (breaks)
                out << juce::newLine;

            for (int i = 0; i < count; ++i)
            {
                if (! allOnOneLine)
                    out.writeRepeatedByte (' ', (size_t) (indent + indentSize));
                writeItem (i, indent + indentSize);
                if (i < count - 1 && allOnOneLine)
                    out << ", ";
                else if (i < count - 1)
                    out << ',' << juce::newLine;
                else if (! allOnOneLine)
                    out << juce::newLine;
            }

            if (breaks)
                out.writeRepeatedByte (' ', (size_t) indent);
            out << close;
        }

        void writeArray (const juce::Array<juce::var>& array, int indent)
        {
            writeItems (array.size(), indent, '[', ']', false, [&] (int i, int inner) { writeValue (array.getReference (i), inner); });
        }

        void writeObject (const juce::NamedValueSet& members, int indent)
        {
            writeItems (members.size(), indent, '{', '}', true, [&] (int i, int inner)
            {
                // Member names are escaped like string values and followed by a colon and one
                // space.
                out << '"' << juce::JSON::escapeString (members.getName (i).toString()) << "\": ";
                writeValue (members.getValueAt (i), inner);
            });
        }
    };
} // namespace

// Every syntax fault arrives here as a SyntaxError. A void result therefore means either a fault
// or text with no value, since a document can never be a bare null.
juce::var parseJsonDocument (const juce::String& text)
{
    try
    {
        return JsonReader (text).readDocument();
    }
    catch (const SyntaxError&)
    {
        return {};
    }
}

juce::String jsonText (const juce::var& value, bool allOnOneLine)
{
    return JsonWriter (allOnOneLine).write (value);
}

juce::String jsonFileText (const juce::var& value)
{
    // juce's multi-line layout is the one the files keep; its line end is CR LF on every platform.
    return jsonText (value, false);
}

bool writeJsonFile (const juce::File& target, const juce::var& value)
{
    // An empty target path, or a parent folder that cannot be created, answers false before
    // anything is written. A folder that already exists counts as created.
    if (target.getFullPathName().isEmpty() || target.getParentDirectory().createDirectory().failed())
        return false;

    return replaceFileWithText (target, jsonFileText (value));
}

namespace json
{
    // Anything that is not an object (an array or void, for example) has no members, so every
    // accessor below gives its fallback for it.
    bool hasMember (const juce::var& object, const juce::Identifier& name)
    {
        auto* dynamicObject = object.getDynamicObject();
        return dynamicObject != nullptr && dynamicObject->hasProperty (name);
    }

    juce::var member (const juce::var& object, const juce::Identifier& name)
    {
        auto* dynamicObject = object.getDynamicObject();
        return dynamicObject != nullptr ? dynamicObject->getProperty (name) : juce::var();
    }

    juce::String asText (const juce::var& value, const juce::String& fallback)
    {
        return isPlainValue (value) ? value.toString() : fallback;
    }

    juce::String text (const juce::var& object, const juce::Identifier& name, const juce::String& fallback)
    {
        return hasMember (object, name) ? asText (member (object, name), fallback) : fallback;
    }

    // int and int64 values pass through exactly. Every other plain value goes through a double, so
    // a stored 1e20 comes back as the int64 maximum.
    juce::int64 number (const juce::var& object, const juce::Identifier& name, juce::int64 fallback)
    {
        if (! hasMember (object, name))
            return fallback;
        const auto value = member (object, name);
        if (! isPlainValue (value))
            return fallback;
        if (value.isInt() || value.isInt64())
            return static_cast<juce::int64> (value);
        return truncateToInt64 (static_cast<double> (value));
    }

    int integer (const juce::var& object, const juce::Identifier& name, int fallback)
    {
        return hasMember (object, name) ? asInteger (member (object, name), fallback) : fallback;
    }

    // Doubles and int64 values are clamped here and strings are read by leadingInteger. The
    // remaining plain kinds, such as int, bool and void, take var's own int conversion. So 3.9e10
    // gives 2147483647 and "-12abc" gives -12.
    int asInteger (const juce::var& value, int fallback)
    {
        if (! isPlainValue (value))
            return fallback;
        if (value.isDouble())
            return clampToInt (truncateToInt64 (static_cast<double> (value)));
        if (value.isInt64())
            return clampToInt (static_cast<juce::int64> (value));
        if (value.isString())
            return leadingInteger (value.toString());
        return static_cast<int> (value);
    }

    bool flag (const juce::var& object, const juce::Identifier& name, bool fallback)
    {
        if (! hasMember (object, name))
            return fallback;
        const auto value = member (object, name);
        // An object or array gives the fallback; every other value, null included, converts
        // through var's bool conversion.
        return isPlainValue (value) ? static_cast<bool> (value) : fallback;
    }
} // namespace json
} // namespace dock
