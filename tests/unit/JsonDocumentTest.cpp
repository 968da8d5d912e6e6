/*
 * Checks the dock JSON helpers. parseJsonDocument must return an object or array for a document it
 * accepts, and void for one it refuses. jsonText and jsonFileText write a value as text that
 * parseJsonDocument reads back to the same value, and writeJsonFile puts that text on disk. The
 * json::hasMember, text, number, integer, flag and asInteger accessors read members with
 * fallbacks. Most tests run a table of cases through one loop and report each failure with its
 * input text, and the round trips chain writer and parser, so a change to either side shows up
 * here.
 */
#include "services/JsonDocument.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
// Each case pairs a document with whether it should come back as an object or array. Minus signs
// and brackets inside double- or single-quoted strings must not count as numbers or nesting, while
// bare minus signs and nesting past dock::maxJsonNesting must be refused.
TEST (JsonDocument, GuardPassesOrdinaryDocumentsAndStopsDangerousOnes)
{
    // Builds levels opening brackets and then as many closing ones, so nested (3) is "[[[]]]", an
    // array three deep.
    const auto nested = [] (int levels) { return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels); };

    struct Case
    {
        juce::String text;
        bool parsed;
    };
    // The object wrapper adds one level. An array maxJsonNesting - 1 deep inside it reaches the
    // limit exactly and passes, while maxJsonNesting inside it goes one past and is refused. A
    // scalar, a string or empty text is refused too, since only an object or array counts as
    // parsed.
    const Case cases[] = {
        { R"({"a": -5, "b": [-1.5e-3, - 2], "c": "-", "d": '-'})", true },
        { R"({"brackets in text": "[[[[{{{{-", "quote": "\"[-"})", true },
        { R"({"single": '[[\'[-'})", true },
        { nested (dock::maxJsonNesting), true },
        { nested (dock::maxJsonNesting + 1), false },
        { "{\"a\": " + nested (dock::maxJsonNesting - 1) + "}", true },
        { "{\"a\": " + nested (dock::maxJsonNesting) + "}", false },
        { R"({"a": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})", true },
        { "[-", false },
        { "[-  ", false },
        { "[-]", false },
        { "[- x]", false },
        { R"({"a": 1e-})", false },
        { "[1]" + nested (200), true }, // juce reads one value and ignores what follows
        { "", false },
        { "5", false },
        { R"("text")", false },
    };

    // Success is judged by type alone, and the failure message is cut to 80 characters because the
    // nesting cases run to hundreds of brackets.
    for (const auto& c : cases)
    {
        const auto value = dock::parseJsonDocument (c.text);
        EXPECT_EQ (value.isObject() || value.isArray(), c.parsed) << c.text.substring (0, 80);
    }

    // A space between a minus sign and its digits is accepted: "- 2" reads as -2, as in the first
    // table case.
    const auto parsed = dock::parseJsonDocument (R"({"a": -5, "b": [- 2]})");
    EXPECT_EQ ((int) parsed["a"], -5);
    EXPECT_EQ ((int) parsed["b"][0], -2);
}

// jsonFileText must keep characters outside the basic plane, and the parser must join escaped
// surrogate pairs and replace halves that have no partner.
TEST (JsonDocument, CharactersBeyondTheBasicPlaneComeBackFromTheFileText)
{
    // The text is assembled from raw UTF-8 bytes, so the test does not depend on the source file's
    // encoding.
    const auto text = juce::String (juce::CharPointer_UTF8 ("\xf0\x9d\x90\x80 \xf0\xa0\x80\x80 \xf4\x8f\xbf\xbf"));
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("name", text);
    const juce::var document (object.release());

    // Writing with jsonFileText and parsing the result must give back the identical string.
    EXPECT_EQ (dock::parseJsonDocument (dock::jsonFileText (document))["name"].toString(), text);
    // An escaped surrogate pair must decode to the same character as the first UTF-8 sequence
    // above.
    EXPECT_EQ (dock::parseJsonDocument (R"(["\ud835\udc00"])")[0].toString(), juce::String (juce::CharPointer_UTF8 ("\xf0\x9d\x90\x80")));

    // Each unpaired or misordered surrogate escape becomes one U+FFFD while its neighbours are
    // kept. A high half followed by "x" or by an escaped "A" gives a replacement and then that
    // letter, and a low half before a high one gives two replacements.
    const auto replacement = juce::String::charToString (0xfffd);
    EXPECT_EQ (dock::parseJsonDocument (R"(["\ud835"])")[0].toString(), replacement);
    EXPECT_EQ (dock::parseJsonDocument (R"(["\ud835x"])")[0].toString(), replacement + "x");
    EXPECT_EQ (dock::parseJsonDocument (R"(["\udc00\ud835"])")[0].toString(), replacement + replacement);
    EXPECT_EQ (dock::parseJsonDocument (R"(["\ud835\u0041"])")[0].toString(), replacement + "A");
}

TEST (JsonDocument, NumbersAreKeptOnlyWhereTheyFit)
{
    struct Case
    {
        const char* text;
        juce::var expected; // void: the document is refused
    };
    // Integers that fit int stay int, those that fit only 64 bits become int64, and larger ones
    // become double, so 2147483648 is int64 and 99999999999999999999 is 1e20. Leading zeros are
    // dropped, so "007" is 7. An exponent that overflows a double refuses the whole document,
    // underflow such as 1e-400 reads as 0.0, and a zero mantissa stays 0.0 under any exponent.
    const Case cases[] = {
        { "[2147483647]", juce::var (2147483647) },
        { "[-2147483647]", juce::var (-2147483647) },
        { "[2147483648]", juce::var ((juce::int64) 2147483648LL) },
        { "[9223372036854775807]", juce::var ((juce::int64) 9223372036854775807LL) },
        { "[99999999999999999999]", juce::var (1e20) },
        { "[-99999999999999999999]", juce::var (-1e20) },
        { "[007]", juce::var (7) },
        { "[1.5e3]", juce::var (1500.0) },
        { "[1.]", juce::var (1.0) },
        { "[1e-400]", juce::var (0.0) },
        { "[0.000e99999999999999999999]", juce::var (0.0) },
        { "[1.7976931348623157e308]", juce::var (1.7976931348623157e308) },
        { "[1e999]", {} },
        { "[-1e400]", {} },
        { "[1e9903640000]", {} },
        { "[1e9903640000", {} },
        { "[100000000000000000000000e-30]", juce::var (1e-7) },
        { "[1e]", {} },
        { "[1x]", {} },
    };

    // A void expectation means the whole document must be refused. Otherwise the first element is
    // compared by value and by stored type, so an int where int64 or double is wanted fails even
    // when the numbers are equal.
    for (const auto& c : cases)
    {
        const auto document = dock::parseJsonDocument (c.text);
        if (c.expected.isVoid())
        {
            EXPECT_TRUE (document.isVoid()) << c.text;
            continue;
        }
        ASSERT_TRUE (document.isArray()) << c.text;
        const auto value = document[0];
        // isDouble and isInt64 pin the stored type, which is what tells the int, int64 and double
        // rows of the table apart.
        EXPECT_EQ (value.isDouble(), c.expected.isDouble()) << c.text;
        EXPECT_EQ (value.isInt64(), c.expected.isInt64()) << c.text;
        EXPECT_TRUE (value.equalsWithSameType (c.expected)) << c.text << " read as " << value.toString();
    }

    // A number parsed into a double beyond int64 must be written by jsonFileText in a form that
    // reads back as that double and not as an integer.
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("id", dock::parseJsonDocument ("[99999999999999999999]")[0]);
    const juce::var document (object.release());
    EXPECT_TRUE (dock::parseJsonDocument (dock::jsonFileText (document))["id"].equalsWithSameType (1e20));
}

// Every accessor treats anything other than an object as having no members and returns its
// fallback.
TEST (JsonDocument, MembersAreReadOnlyFromObjects)
{
    // juce::JSON::parse builds the input here, so only the accessors are under test.
    const auto object = juce::JSON::parse (R"({"n": null, "s": "x"})");
    EXPECT_TRUE (dock::json::hasMember (object, "n"));
    EXPECT_FALSE (dock::json::hasMember (object, "missing"));
    // A member that is present with a null value gives an empty string and not the fallback. Only
    // a missing member falls back.
    EXPECT_EQ (dock::json::text (object, "n", "fallback"), "");
    EXPECT_EQ (dock::json::text (object, "missing", "fallback"), "fallback");

    // An array holding an object with "s", a string, an int and void are all non-objects, so each
    // accessor must give its fallback, even where the array's element has the member.
    for (const auto& notObject : { juce::JSON::parse (R"([{"s": "x"}])"), juce::var ("s"), juce::var (5), juce::var() })
    {
        EXPECT_FALSE (dock::json::hasMember (notObject, "s"));
        EXPECT_EQ (dock::json::text (notObject, "s", "fallback"), "fallback");
        EXPECT_EQ (dock::json::number (notObject, "s", 7), 7);
        EXPECT_EQ (dock::json::integer (notObject, "s", 8), 8);
        EXPECT_TRUE (dock::json::flag (notObject, "s", true));
    }
}

// writeJsonFile replaces an existing file with the indented text and leaves nothing else in the
// folder.
TEST (JsonDocument, WritesNestedDocumentsInTheFileLayout)
{
    testenv::TempFolder temp;
    const auto target = temp / "registry-cache.json";
    // The target already holds other text, so the write must replace it, not append to it.
    ASSERT_TRUE (target.replaceWithText ("old"));

    const auto value = juce::JSON::parse (R"({"fetchedAt": "t", "catalog": {"products": [{"id": "p", "n": 1}], "e": [], "o": {}}})");
    ASSERT_TRUE (dock::writeJsonFile (target, value));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    // The layout is a two-space indent, CRLF line ends and no final newline. An empty array is
    // written as "[]" on one line, while an empty object opens and closes on separate lines.
    EXPECT_EQ (bytes.toString(),
               "{\r\n"
               "  \"fetchedAt\": \"t\",\r\n"
               "  \"catalog\": {\r\n"
               "    \"products\": [\r\n"
               "      {\r\n"
               "        \"id\": \"p\",\r\n"
               "        \"n\": 1\r\n"
               "      }\r\n"
               "    ],\r\n"
               "    \"e\": [],\r\n"
               "    \"o\": {\r\n"
               "    }\r\n"
               "  }\r\n"
               "}");
    EXPECT_NE ((unsigned char) bytes[0], 0xEF) << "no byte-order mark";
    // Only the target remains, so the write may leave no temporary or backup file beside it.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (JsonDocument, WriteReportsFailureAndLeavesNoTrace)
{
    testenv::TempFolder temp;
    // The blocker is a plain file, so a path below it has a parent that cannot be a folder and the
    // write must fail.
    const auto blocker = temp / "file";
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (dock::writeJsonFile (blocker.getChildFile ("doc.json"), juce::var (juce::Array<juce::var>())));
    // A default juce::File has no path at all, the second write that must fail.
    EXPECT_FALSE (dock::writeJsonFile (juce::File(), juce::var (juce::Array<juce::var>())));
    // Neither failed write may change the blocker or add any file to the folder.
    EXPECT_EQ (blocker.loadFileAsString(), "x");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
} // namespace

TEST (JsonDocument, EveryNumberItAcceptsReadsBackFromTheFileText)
{
    const auto max = std::numeric_limits<double>::max();
    const double edges[] = { max, -max, 1.7976931348623155e308, -1.7976931348623155e308,
                             std::nextafter (max, 0.0), 1.7976931348623156e308,
                             std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(), 0.1, 1.0 / 3.0, 2.5, 1e20, 1e21, 1e-7,
                             123456789012345678.0, 9007199254740993.0, 1e16 + 2, -0.0, 0.0 };

    for (const auto value : edges)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("n", value);
        object->setProperty ("list", juce::Array<juce::var> { value });
        const juce::var document (object.release());

        for (const auto& text : { dock::jsonFileText (document), dock::jsonText (document, true) })
        {
            const auto again = dock::parseJsonDocument (text);
            ASSERT_TRUE (again.isObject()) << text;
            // Integral values such as 1e20 and 0.0 must come back as doubles, not integers.
            EXPECT_TRUE (again["n"].isDouble()) << text;
            EXPECT_EQ ((double) again["n"], value) << text;
            EXPECT_EQ (std::signbit ((double) again["n"]), std::signbit (value)) << text;
            EXPECT_EQ ((double) again["list"][0], value) << text;
            // Writing the reparsed document must give the same text as writing the original, so a
            // round trip is stable.
            EXPECT_EQ (dock::jsonText (again, true), dock::jsonText (document, true));
        }
    }

    // Where juce's own text reads back, the file keeps it, in both layouts.
    const auto ordinary = juce::JSON::parse (R"({"a": 2.5, "b": 1e20, "c": [1, 12345678901234, true, null, "x\u00e9\n\"",)"
                                             R"( {}, [], {"d": [{}, [[]]]}], "e": {}, "f": -0.001})");
    EXPECT_EQ (dock::jsonText (ordinary, true), juce::JSON::toString (ordinary, true));
    EXPECT_EQ (dock::jsonText (ordinary, false), juce::JSON::toString (ordinary, false));
    // Not finite: null, as juce writes it.
    EXPECT_EQ (dock::jsonText (juce::Array<juce::var> { std::numeric_limits<double>::infinity(), std::nan ("") }, true), "[null, null]");
}

TEST (JsonDocument, IntegersFromAnyValueStayInsideIntWithoutOverflow)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        juce::var value;
        int expected;
    };
    // Doubles and int64 values outside int clamp to INT_MAX or INT_MIN, NaN and void give 0, and
    // fractions are cut toward zero, so -2.9 gives -2. Strings are read as a leading integer:
    // leading whitespace and one sign are skipped, reading stops at the first non-digit, so
    // "1e300" gives 1 and "800px" gives 800. Text with no digit right after the sign, as in "- 5",
    // gives 0.
    const Case cases[] = {
        { 1e300, INT_MAX }, { -1e300, INT_MIN }, { inf, INT_MAX }, { -inf, INT_MIN }, { nan, 0 },
        { 2147483647.9, INT_MAX }, { -2.9, -2 }, { (juce::int64) 1 << 40, INT_MAX },
        { "-2147483648", INT_MIN }, { "-2147483649", INT_MIN }, { "2147483648", INT_MAX },
        { "99999999999999999999999999", INT_MAX }, { "-99999999999999999999999999", INT_MIN },
        { "1e300", 1 }, { "  800px", 800 }, { "wide", 0 }, { "", 0 }, { "+5", 5 }, { "\t\n-12x", -12 }, { "- 5", 0 },
        { true, 1 }, { juce::var(), 0 }, { 7, 7 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (dock::json::asInteger (c.value), c.expected) << c.value.toString();
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("n", c.value);
        // The same value stored as member "n" must read the same way through json::integer.
        EXPECT_EQ (dock::json::integer (juce::var (object.release()), "n"), c.expected) << c.value.toString();
    }
    // An array cannot be read as a number, so the given fallback 9 comes back.
    EXPECT_EQ (dock::json::asInteger (juce::Array<juce::var> { 5 }, 9), 9);
}
