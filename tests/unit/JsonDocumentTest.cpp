#include "services/JsonDocument.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
TEST (JsonDocument, GuardPassesOrdinaryDocumentsAndStopsDangerousOnes)
{
    const auto nested = [] (int levels) { return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels); };

    struct Case
    {
        juce::String text;
        bool parsed;
    };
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

    for (const auto& c : cases)
    {
        const auto value = dock::parseJsonDocument (c.text);
        EXPECT_EQ (value.isObject() || value.isArray(), c.parsed) << c.text.substring (0, 80);
    }

    const auto parsed = dock::parseJsonDocument (R"({"a": -5, "b": [- 2]})");
    EXPECT_EQ ((int) parsed["a"], -5);
    EXPECT_EQ ((int) parsed["b"][0], -2);
}

TEST (JsonDocument, MembersAreReadOnlyFromObjects)
{
    const auto object = juce::JSON::parse (R"({"n": null, "s": "x"})");
    EXPECT_TRUE (dock::json::hasMember (object, "n"));
    EXPECT_FALSE (dock::json::hasMember (object, "missing"));
    EXPECT_EQ (dock::json::text (object, "n", "fallback"), "");
    EXPECT_EQ (dock::json::text (object, "missing", "fallback"), "fallback");

    for (const auto& notObject : { juce::JSON::parse (R"([{"s": "x"}])"), juce::var ("s"), juce::var (5), juce::var() })
    {
        EXPECT_FALSE (dock::json::hasMember (notObject, "s"));
        EXPECT_EQ (dock::json::text (notObject, "s", "fallback"), "fallback");
        EXPECT_EQ (dock::json::number (notObject, "s", 7), 7);
        EXPECT_EQ (dock::json::integer (notObject, "s", 8), 8);
        EXPECT_TRUE (dock::json::flag (notObject, "s", true));
    }
}

TEST (JsonDocument, WritesNestedDocumentsInTheFileLayout)
{
    testenv::TempFolder temp;
    const auto target = temp / "registry-cache.json";
    ASSERT_TRUE (target.replaceWithText ("old"));

    const auto value = juce::JSON::parse (R"({"fetchedAt": "t", "catalog": {"products": [{"id": "p", "n": 1}], "e": [], "o": {}}})");
    ASSERT_TRUE (dock::writeJsonFile (target, value));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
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
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (JsonDocument, WriteReportsFailureAndLeavesNoTrace)
{
    testenv::TempFolder temp;
    const auto blocker = temp / "file";
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (dock::writeJsonFile (blocker.getChildFile ("doc.json"), juce::var (juce::Array<juce::var>())));
    EXPECT_FALSE (dock::writeJsonFile (juce::File(), juce::var (juce::Array<juce::var>())));
    EXPECT_EQ (blocker.loadFileAsString(), "x");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
} // namespace
