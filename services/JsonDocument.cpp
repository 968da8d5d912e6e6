#include "services/JsonDocument.h"

#include <cmath>
#include <limits>

namespace dock
{
namespace
{
    bool isJsonWhitespace (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isWhitespace (c);
    }

    // Walks the text the way juce's parser sees it (strings in either quote, backslash escapes, one
    // value read and the rest ignored) and answers whether it may be handed to that parser.
    bool isSafeForJuceParser (const juce::String& text)
    {
        int depth = 0;
        juce::juce_wchar quote = 0;
        juce::juce_wchar previous = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto before = previous;
            const auto c = p.getAndAdvance();
            previous = c;

            if (quote != 0)
            {
                if (c == '\\')
                {
                    if (p.isEmpty())
                        return true; // the parser stops at this unterminated string
                    ++p;
                }
                else if (c == quote)
                {
                    quote = 0;
                }
                continue;
            }

            if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maxJsonNesting)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                // The parser reads one value and ignores whatever follows it.
                if (--depth <= 0)
                    return true;
            }
            else if (c == '-')
            {
                auto next = p;
                while (! next.isEmpty() && isJsonWhitespace (*next))
                    ++next;
                if (! next.isDigit())
                    return false;
            }
            else if ((c == 'e' || c == 'E') && (juce::CharacterFunctions::isDigit (before) || before == '.'))
            {
                // An exponent needs digits: the C runtimes differ on "1e" (Windows' takes it as 1).
                auto next = p;
                if (*next == '+' || *next == '-')
                    ++next;
                if (! next.isDigit())
                    return false;
            }
        }

        return true;
    }

    bool isPlainValue (const juce::var& value)
    {
        return ! (value.isObject() || value.isArray());
    }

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
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
    }
} // namespace

juce::var parseJsonDocument (const juce::String& text)
{
    if (! isSafeForJuceParser (text))
        return {};
    return juce::JSON::parse (text);
}

juce::String jsonFileText (const juce::var& value)
{
    // juce's multi-line layout is already the one the files keep; its line end is CR LF on every
    // platform.
    return juce::JSON::toString (value, false);
}

bool writeJsonFile (const juce::File& target, const juce::var& value)
{
    if (target.getFullPathName().isEmpty() || target.getParentDirectory().createDirectory().failed())
        return false;

    // A folder in the file's place stays: Wine's ReplaceFileW would put the file over it.
    if (target.isDirectory())
        return false;

    // Unlike juce::File::replaceWithText, the replacement happens only after a complete write.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return false;
        const auto text = jsonFileText (value);
        if (! out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

namespace json
{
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
        if (! hasMember (object, name))
            return fallback;
        const auto value = member (object, name);
        if (! isPlainValue (value))
            return fallback;
        if (value.isDouble())
            return clampToInt (truncateToInt64 (static_cast<double> (value)));
        if (value.isInt64())
            return clampToInt (static_cast<juce::int64> (value));
        return static_cast<int> (value);
    }

    bool flag (const juce::var& object, const juce::Identifier& name, bool fallback)
    {
        if (! hasMember (object, name))
            return fallback;
        const auto value = member (object, name);
        return isPlainValue (value) ? static_cast<bool> (value) : fallback;
    }
} // namespace json
} // namespace dock
