// Reading JSON documents that come from outside (the download host, files on disk): a guarded
// parse and the lenient member conversions every reader shares.
#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** Deepest nesting of arrays and objects accepted in a document. */
constexpr int maxJsonNesting = 64;

/** The first object or array in the text as juce::JSON::parse reads it, but safe with any text:
    nesting deeper than maxJsonNesting is an error, \u escapes of a surrogate pair make one
    character, an integer beyond 64 bits is read as a double, and a number beyond the double range
    is an error. An error gives a void value; so does a text with no value. */
juce::var parseJsonDocument (const juce::String& text);

/** The value as JSON in juce's layout (multi-line: two spaces per level, CR LF line ends; one
    line: ", " between members), with every number written so that parseJsonDocument reads back
    the same value: juce's own text when it does, else 17 significant digits (juce's writer keeps
    16, so a value near the double range's end would come back too large to read). A number that
    is not finite is written as null, as juce writes it. */
juce::String jsonText (const juce::var& value, bool allOnOneLine);

/** The program's own JSON files: jsonText in the multi-line layout (nothing after the closing
    brace), UTF-8 without a byte-order mark. */
juce::String jsonFileText (const juce::var& value);

/** Replaces the target with jsonFileText of the value (replaceFileWithText: through a hidden
    temporary file, on the disk before it takes the target's name); creates the target's folder
    when missing. Answers false when the file could not be written whole, in which case the old
    file is left as it was. */
bool writeJsonFile (const juce::File& target, const juce::var& value);

/** Member conversions. A member is looked up only in an object; anything else has no members.
    The fallback applies to an absent member and to one holding an object or an array where a
    plain value belongs; a present null converts like any other value. */
namespace json
{
    /** Whether the value is an object holding this member (null included). */
    bool hasMember (const juce::var& object, const juce::Identifier& name);

    /** The member's value; void when absent. */
    juce::var member (const juce::var& object, const juce::Identifier& name);

    /** A plain value's text as juce::var gives it (see text); the fallback for an object or array. */
    juce::String asText (const juce::var& value, const juce::String& fallback = {});

    /** Text as juce::var gives it: a string unchanged, a number in decimal, true and false as
        "1" and "0", null as empty text. */
    juce::String text (const juce::var& object, const juce::Identifier& name, const juce::String& fallback = {});

    /** A number as a double (a string by its leading number, true as 1, null as 0), truncated
        toward zero into a signed 64-bit integer and held inside that range. */
    juce::int64 number (const juce::var& object, const juce::Identifier& name, juce::int64 fallback = 0);

    /** An integer as juce::var::toInt reads it (a string by its leading integer, a number
        truncated toward zero), held inside the 32-bit range. */
    int integer (const juce::var& object, const juce::Identifier& name, int fallback = 0);

    /** A plain value as an integer the way integer reads a member: a number truncated toward zero
        (NaN as 0), a string by its leading integer after any white space and an optional sign
        (none gives 0), true as
        1, null as 0; always held inside the 32-bit range, never overflowing. The fallback for an
        object or array. */
    int asInteger (const juce::var& value, int fallback = 0);

    /** A flag: a number when not zero; a string beginning with a non-zero integer or reading
        "true" or "yes" (trimmed, any case); null is false. */
    bool flag (const juce::var& object, const juce::Identifier& name, bool fallback = false);
} // namespace json
} // namespace dock
