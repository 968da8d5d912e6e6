#include "services/TextFromBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

juce::String fromData (const std::string& bytes) { return dock::textFromData (bytes.data(), bytes.size()); }

TEST (TextFromBytes, SystemTextMustBeWellFormedUtf8)
{
    struct Case
    {
        std::string bytes;
        bool accepted;
    };
    const Case cases[] = {
        { "/home/anna/.local/share", true },
        { "", true },
        { "/home/\xc3\xa0nna", true },              // "à"
        { "/x/\xf0\x9d\x90\x80", true },            // U+1D400
        { "/x/\xef\xbf\xbf", true },                // U+FFFF
        { "/x/\xf4\x8f\xbf\xbf", true },            // U+10FFFF
        { "/\xc0irssecoco", false },                // lead byte before a plain byte
        { "/x/\x80", false },                       // lone continuation byte
        { "/x/\xe0" "a", false },
        { "/x/\xf0" "a", false },
        { "/home/\xe0nna", false },                 // "à" in ISO-8859-1
        { "/x/\xc3", false },                       // cut off
        { "/x/\xe2\x82", false },
        { "/x/\xc0\xaf", false },                   // overlong "/"
        { "/x/\xe0\x80\xaf", false },
        { "/x/\xed\xa0\x80", false },               // a surrogate
        { "/x/\xf4\x90\x80\x80", false },           // beyond U+10FFFF
        { "/x/\xf8\x88\x80\x80\x80", false },
        { "/x/\xff", false },
        { std::string ("/x/\0y", 5), false },
    };

    for (const auto& c : cases)
    {
        const auto text = dock::textFromUtf8 (c.bytes);
        ASSERT_EQ (text.has_value(), c.accepted) << c.bytes;
        if (text)
        {
            EXPECT_EQ (text->toStdString(), c.bytes);
        }
    }
}

TEST (TextFromBytes, DocumentsHonourByteOrderMarksAndFallBackOnWindows1252)
{
    EXPECT_EQ (fromData ("\xef\xbb\xbf"), "");
    EXPECT_EQ (fromData ("\xef\xbb\xbf" "a"), "a");
    EXPECT_EQ (fromData ("\xef\xbb"), utf8 ("\xc3\xaf\xc2\xbb")); // not a mark: Windows-1252
    EXPECT_EQ (fromData ("\xff\xfe"), "");
    EXPECT_EQ (fromData ("\xff\xfe" "A"), "");                      // half a unit
    EXPECT_EQ (fromData (std::string ("\xfe\xff\0A", 4)), "A");
    EXPECT_EQ (fromData ("K\xc3\xa4se"), utf8 ("K\xc3\xa4se"));
    EXPECT_EQ (fromData ("K\xe4se \x80"), utf8 ("K\xc3\xa4se \xe2\x82\xac"));
    EXPECT_EQ (fromData ("\xc0"), utf8 ("\xc3\x80"));
    EXPECT_EQ (fromData (std::string ("ab\0cd", 5)), "ab");
    EXPECT_EQ (dock::textFromData (nullptr, 0), "");
}
} // namespace
