/*
 * Tests the notice rules: reading notices out of catalogue JSON, validating ids and file stems,
 * checking and parsing ISO 8601 times, deciding whether a notice is active at an instant, and
 * choosing the single notice to show. The helpers build JSON fragments or fixed notices so each
 * table row isolates one rule. noticeWith always supplies a valid https image, so only the member
 * under test can cause an entry to be dropped. Expected instants come from utcMs, which yields UTC
 * milliseconds from a one-based month.
 */
#include "services/Catalog.h"
#include "services/Notices.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Decodes the bytes as UTF-8 so the non-ASCII test ids keep their code points.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

juce::int64 utcMs (int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0, int ms = 0)
{
    // juce::Time takes a zero-based month, hence month - 1. The final false reads the fields as
    // UTC, so expectations do not depend on the machine's time zone.
    return juce::Time (year, month - 1, day, hours, minutes, seconds, ms, false).toMilliseconds();
}

std::vector<dock::Notice> noticesOf (const juce::String& entries)
{
    // Entries are spliced in as raw JSON text, so a row can also place non-object values in the
    // array.
    return dock::parseNotices (juce::JSON::parse ("{\"notices\": [" + entries + "]}"));
}

// The one notice read from an entry with a valid image and these members.
std::optional<dock::Notice> noticeWith (const juce::String& members)
{
    auto notices = noticesOf (R"({"image": "https://h/b.svg", )" + members + "}");
    // Empty when the reader rejected the entry. When it keeps the entry there is exactly one
    // notice.
    if (notices.empty())
        return std::nullopt;
    return notices.front();
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST (NoticeIds, RuleKeepsOnlyShortSafeNames)
{
    struct Case
    {
        juce::String id;
        bool kept;
    };
    // The 80/81 pairs put the length limit at 80 code points: 80 two-byte letters are 160 bytes
    // and are still kept. Letters and decimal digits of any script are allowed, plus '-', '_' and
    // '.'. A leading dot, any space or separator, punctuation, invisible characters, emoji and
    // non-digit numbers are refused.
    const Case cases[] = {
        { juce::String::repeatedString ("a", 80), true },
        { juce::String::repeatedString ("a", 81), false },
        { juce::String::repeatedString (utf8 ("\xc3\xa9"), 80), true }, // counted in code points
        { juce::String::repeatedString (utf8 ("\xc3\xa9"), 81), false },
        { "spring-sale_2.1", true },
        { "a..b", true },
        { "trailing.", true },
        { "x", true },
        { "7", true },
        { ".", false },
        { "..", false },
        { ".hidden", false },
        { "", false },
        { "a/b", false },
        { "a\\b", false },
        { "a b", false },
        { " a", false },
        { "a:b", false },
        { "a?b", false },
        { "a#b", false },
        { "a%2Fb", false },
        { "a+b", false },
        { "a\tb", false },
        { utf8 ("Gr\xc3\xbc\xc3\x9f" "e"), true },          // German letters
        { utf8 ("\xe6\x97\xa5\xe6\x9c\xac"), true },        // CJK letters
        { utf8 ("\xd8\xb9\xd8\xb1\xd8\xb6-\xd9\xa3"), true }, // Arabic letters and an Arabic-Indic digit
        { utf8 ("\xd0\x90\xd0\xb1\xd0\xb2"), true },        // Cyrillic
        { utf8 ("\xc2\xb9"), false },                       // superscript one: a number, not a digit
        { utf8 ("a\xe2\x80\x8b"), false },                  // zero-width space
        { utf8 ("a\xf0\x9f\x98\x80"), false },              // emoji
        { utf8 ("a\xe2\x88\x95" "b"), false },              // division slash
        { utf8 ("a\xc2\xa0" "b"), false },                  // no-break space
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (dock::isValidNoticeId (c.id), c.kept) << c.id;
        // Each case is checked twice, directly and through the reader, to show that the reader
        // drops entries whose id fails the same rule. JSON::toString escapes the id so tabs and
        // backslashes survive.
        EXPECT_EQ (noticeWith (R"("id": )" + juce::JSON::toString (c.id)).has_value(), c.kept) << c.id;
    }
}

TEST (NoticeIds, SafeFileStemAlsoShunsWindowsDeviceNames)
{
    struct Case
    {
        juce::String name;
        bool safe;
    };
    // Device names are matched regardless of case and also with an extension, as in "aux.old" or
    // "LPT3.x". COM and LPT count only with one digit, so COM10 and a bare LPT pass. Names that
    // fail the id rule, such as "../x" or "a b", are unsafe too.
    const Case cases[] = {
        { "bromvex-2", true }, { "console", true }, { "COM10", true }, { "nullify", true }, { "LPT", true },
        { "CON", false }, { "con", false }, { "Nul", false }, { "aux.old", false }, { "PRN", false },
        { "COM1", false }, { "com9", false }, { "LPT3.x", false }, { utf8 ("COM\xc2\xb9"), false },
        { "../x", false }, { ".", false }, { "", false }, { "a b", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dock::isSafeFileStem (c.name), c.safe) << c.name;
}

TEST (NoticeReading, ImageMustBeginWithHttpsAsWritten)
{
    struct Case
    {
        const char* image;
        bool kept;
    };
    const Case cases[] = {
        { "https://h/b.svg", true }, { "https://", true }, { "HTTPS://h/b.svg", false }, { "http://h/b.svg", false },
        { " https://h/b.svg", false }, { "", false }, { "//h/b.svg", false }, { "file:///b.svg", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (noticesOf (R"({"id": "n", "image": )" + juce::JSON::toString (c.image) + "}").size(), c.kept ? 1u : 0u) << c.image;

    // A notice without an image is dropped just like one with a bad image.
    EXPECT_TRUE (noticesOf (R"({"id": "n"})").empty()) << "no image";
}

TEST (NoticeReading, PriorityAsInteger)
{
    struct Case
    {
        const char* json;
        int priority;
    };
    // Numbers truncate toward zero (2.9 to 2, -2.9 to -2). Strings give their leading integer
    // ("-3x" to -3, "x" to 0) and true gives 1. Absent, null, arrays and objects give 0. Values
    // beyond int range clamp to its limits, so 1e12 and 5000000000 both give INT_MAX.
    const Case cases[] = {
        { R"("5")", 5 }, { "2.9", 2 }, { "-2.9", -2 }, { nullptr, 0 }, { "null", 0 }, { "true", 1 },
        { R"("-3x")", -3 }, { R"("x")", 0 }, { "1e12", std::numeric_limits<int>::max() },
        { "-1e12", std::numeric_limits<int>::min() }, { "5000000000", std::numeric_limits<int>::max() },
        { "[4]", 0 }, { "{}", 0 },
    };

    for (const auto& c : cases)
    {
        // A null json pointer leaves the member out entirely, which differs from an explicit JSON
        // null, although both yield priority 0.
        const auto notice = noticeWith (juce::String (R"("id": "n")") + (c.json ? juce::String (", \"priority\": ") + c.json : juce::String()));
        ASSERT_TRUE (notice.has_value());
        EXPECT_EQ (notice->priority, c.priority) << (c.json ? c.json : "(absent)");
    }
}

TEST (NoticeReading, ReadsAllMembersInCatalogueOrder)
{
    // Non-object entries and an entry with a bad id are skipped without stopping the scan, so the
    // later valid entries still appear in order.
    const auto notices = noticesOf (R"(
        {"id": "b", "image": "https://h/b.svg", "url": "https://h/go", "from": "2025-06-01", "until": 20250602, "priority": 2},
        "not an object", 5, null, ["x"],
        {"id": "bad id", "image": "https://h/x.svg"},
        {"id": "a", "image": "https://h/a.svg"},
        {"id": "b", "image": "https://h/b2.svg", "url": {}})");

    ASSERT_EQ (notices.size(), 3u);
    EXPECT_EQ (notices[0].id, "b");
    EXPECT_EQ (notices[0].image, "https://h/b.svg");
    EXPECT_EQ (notices[0].url, "https://h/go");
    EXPECT_EQ (notices[0].from, "2025-06-01");
    // A numeric until comes back as its digits rather than being refused. Whether it is a usable
    // time is only decided when activity is checked.
    EXPECT_EQ (notices[0].until, "20250602");
    EXPECT_EQ (notices[0].priority, 2);
    EXPECT_EQ (notices[1].id, "a");
    EXPECT_EQ (notices[1].url, "");
    EXPECT_EQ (notices[1].from, "");
    EXPECT_EQ (notices[2].id, "b") << "duplicates are not merged";
    // A url of the wrong type reads as empty; it does not drop the notice.
    EXPECT_EQ (notices[2].url, "");
}

TEST (NoticeReading, RootOrListOfTheWrongShapeGivesNone)
{
    // Only an object root with a lower-case "notices" array counts. A top-level array, a non-array
    // member, a differently cased key or an empty object give nothing.
    for (const auto* root : { "[]", R"({"notices": {"id": "n"}})", R"({"notices": "n"})", R"({"Notices": [{"id": "n", "image": "https://h"}]})", R"({})" })
        EXPECT_TRUE (dock::parseNotices (juce::JSON::parse (root)).empty()) << root;
    EXPECT_TRUE (dock::parseNotices (juce::var()).empty());
    EXPECT_TRUE (dock::parseNotices (juce::var ("notices")).empty());
}

// ---------------------------------------------------------------------------------------------
// Times

TEST (NoticeTimes, ShapeTest)
{
    struct Case
    {
        const char* text;
        bool shaped;
    };
    // The check covers only the leading shape: a four-digit year, then two-digit month and day
    // joined by hyphens, then optionally an upper-case 'T' and hh:mm:ss. It is a cheap filter, not
    // a parser, so parseNoticeTime still has to reject what follows.
    const Case cases[] = {
        { "2025-06-01", true },
        { "2025-06-01T10:00:00", true },
        { "2025-06-01T10:00:00+02:00", true },
        { "2025-06-01T10:00:00junk", true }, // nothing after the seconds is examined
        { "2025-13-45", true },              // nor any range
        { "2025-06-01T10:00", false },
        { "2025-06-01 10:00:00", false },
        { "2025-06-01t10:00:00", false },
        { "2025-06-01Z", false },
        { "2025-6-01", false },
        { "25-06-01", false },
        { "2025/06/01", false },
        { "2025-06-0", false },
        { " 2025-06-01", false },
        { "", false },
        { "2025-06-01T1a:00:00", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dock::isIsoDateTime (c.text), c.shaped) << c.text;
}

TEST (NoticeTimes, ParsesDatesTimesFractionsAndOffsets)
{
    struct Case
    {
        const char* text;
        std::optional<juce::int64> ms;
    };
    // Offsets worked through: 10:00 at +02:00 is 08:00 UTC, 10:00 at -05:30 is 15:30 UTC, and
    // 01:00 at +02:00 falls back to 23:00 of the previous day. Fractions keep only the first three
    // digits without rounding (.123987 to 123 ms, .5 to 500) and take '.' or ','. Surrounding
    // whitespace is trimmed, but other trailing text, a bare separator or a short offset fails. A
    // result of exactly 0 counts as invalid, so the epoch instant itself cannot be expressed, yet
    // one millisecond either side can.
    const Case cases[] = {
        { "2025-06-01", utcMs (2025, 6, 1) },
        { "  2025-06-01\t", utcMs (2025, 6, 1) },
        { "2025-06-01T10:00:00", utcMs (2025, 6, 1, 10) },
        { "2025-06-01T10:00:00Z", utcMs (2025, 6, 1, 10) },
        { "2025-06-01T10:00:00+02:00", utcMs (2025, 6, 1, 8) },
        { "2025-06-01T10:00:00+0200", utcMs (2025, 6, 1, 8) },
        { "2025-06-01T10:00:00-05:30", utcMs (2025, 6, 1, 15, 30) },
        { "2025-06-01T01:00:00+02:00", utcMs (2025, 5, 31, 23) },
        { "2025-06-01T10:00:00.123Z", utcMs (2025, 6, 1, 10, 0, 0, 123) },
        { "2025-06-01T10:00:00.5", utcMs (2025, 6, 1, 10, 0, 0, 500) },
        { "2025-06-01T10:00:00,25", utcMs (2025, 6, 1, 10, 0, 0, 250) },
        { "2025-06-01T10:00:00.123987+01:00", utcMs (2025, 6, 1, 9, 0, 0, 123) },
        { "2024-02-29T23:59:59Z", utcMs (2024, 2, 29, 23, 59, 59) },
        { "1969-12-31T23:59:59Z", -1000 },
        { "1970-01-01T00:00:00.001Z", 1 },
        { "2025-13-01", utcMs (2026, 1, 1) }, // out-of-range fields roll over
        { "2025-00-01", utcMs (2024, 12, 1) },
        { "1970-01-01", std::nullopt },       // parses to 0: invalid
        { "1970-01-01T00:00:00Z", std::nullopt },
        { "1970-01-01T02:00:00+02:00", std::nullopt },
        { "2025-06-01T10:00", std::nullopt },
        { "2025-06-01 10:00:00", std::nullopt },
        { "2025-06-01T10:00:00X", std::nullopt },
        { "2025-06-01T10:00:00Zjunk", std::nullopt },
        { "2025-06-01T10:00:00+02:00junk", std::nullopt },
        { "2025-06-01T10:00:00.", std::nullopt },
        { "2025-06-01T10:00:00.Z", std::nullopt },
        { "2025-06-01T10:00:00+2", std::nullopt },
        { "2025-06-01T10:00:00+02:0", std::nullopt },
        { "2025-06-01T10:00:00 Z", std::nullopt },
        { "2025-06-01T10:00:00ZZ", std::nullopt },
        { "   ", std::nullopt },
        { "", std::nullopt },
        { "tomorrow", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dock::parseNoticeTime (c.text), c.ms) << c.text;
}

TEST (NoticeTimes, AgreesWithJuceWhereItsParserTakesTheSameForms)
{
    // juce::Time::fromISO8601 in this JUCE reads exactly three fraction digits and ignores text
    // after "Z" or an offset; on the forms both read, both must agree.
    for (const auto* text : { "2025-06-01", "2025-06-01T10:00:00", "2025-06-01T10:00:00Z", "2025-06-01T10:00:00.123Z",
                              "2025-06-01T10:00:00+02:00", "2025-06-01T10:00:00-0530", "2031-12-31T23:59:59,999+14:00" })
        EXPECT_EQ (dock::parseNoticeTime (text).value_or (0), juce::Time::fromISO8601 (text).toMilliseconds()) << text;
}

// Always has a valid image, so only the times, priority and id differ between cases.
dock::Notice noticeFrom (const char* from, const char* until, int priority = 0, const char* id = "n")
{
    dock::Notice notice;
    notice.id = id;
    notice.image = "https://h/b.svg";
    notice.from = from;
    notice.until = until;
    notice.priority = priority;
    return notice;
}

TEST (NoticeActivity, FromInclusiveUntilExclusive)
{
    struct Case
    {
        const char* from;
        const char* until;
        juce::int64 now;
        bool active;
    };
    const auto june1 = utcMs (2025, 6, 1);
    const auto june2 = utcMs (2025, 6, 2);
    // The first four rows fix the bounds: active from the from instant itself up to one
    // millisecond before until. An empty field leaves that side unbounded. A field that is present
    // but does not parse, even one of blank spaces, makes the notice never active rather than
    // counting as absent. Whitespace around a valid time is tolerated.
    const Case cases[] = {
        { "2025-06-01", "2025-06-02", june1 - 1, false },
        { "2025-06-01", "2025-06-02", june1, true },
        { "2025-06-01", "2025-06-02", june2 - 1, true },
        { "2025-06-01", "2025-06-02", june2, false },
        { "2025-06-01T10:00:00+02:00", "", utcMs (2025, 6, 1, 8) - 1, false },
        { "2025-06-01T10:00:00+02:00", "", utcMs (2025, 6, 1, 8), true },
        { "2025-06-01T10:00:00Z", "", utcMs (2025, 6, 1, 10) - 1, false },
        { "2025-06-01T10:00:00Z", "", utcMs (2025, 6, 1, 10), true },
        { "", "", 0, true },
        { "", "", june1, true },
        { "", "2025-06-02", june1, true },
        { "", "2025-06-02", june2, false },
        { " 2025-06-01 ", "", june1, true },
        // Present but unusable: never active.
        { "2025-06-01T10:00", "", june2, false },
        { "2025-06-01 10:00:00", "", june2, false },
        { "   ", "", june2, false },
        { "1970-01-01", "", june2, false },
        { "soon", "", june2, false },
        { "", "2025-06-02T10:00", june1, false },
        { "", " ", june1, false },
        { "", "2025-06-02T10:00:00+2", june1, false },
        { "2025-06-01", "garbage", june1, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dock::isNoticeActive (noticeFrom (c.from, c.until), c.now), c.active)
            << "from \"" << c.from << "\" until \"" << c.until << "\" at " << c.now;
}

// ---------------------------------------------------------------------------------------------
// The choice

TEST (NoticeChoice, PriorityThenLaterStartThenCatalogueOrder)
{
    const auto now = utcMs (2025, 6, 10);

    struct Case
    {
        const char* name;
        std::vector<dock::Notice> notices;
        juce::StringArray dismissed;
        const char* chosen; // nullptr: none
    };
    // Ranking: highest priority first. Among equal priorities the later parsed start wins, a
    // notice without a start ranks below any with one, and exact ties keep the earlier listed
    // notice. Dismissed ids, matched exactly, and inactive notices are removed before ranking, so
    // dismissing the winner promotes the runner-up.
    const Case cases[] = {
        { "later start wins a tie",
          { noticeFrom ("2025-06-01", "", 1, "a"), noticeFrom ("2025-06-02", "", 1, "b") }, {}, "b" },
        { "later start wins also when listed first",
          { noticeFrom ("2025-06-02", "", 1, "b"), noticeFrom ("2025-06-01", "", 1, "a") }, {}, "b" },
        { "equal starts: the first listed",
          { noticeFrom ("2025-06-01", "", 1, "a"), noticeFrom ("2025-06-01T00:00:00Z", "", 1, "b") }, {}, "a" },
        { "higher priority wherever it stands",
          { noticeFrom ("2025-06-01", "", 1, "a"), noticeFrom ("2025-06-02", "", 1, "b"), noticeFrom ("", "", 2, "c") }, {}, "c" },
        { "higher priority first in the list",
          { noticeFrom ("", "", 2, "c"), noticeFrom ("2025-06-09", "", 1, "b") }, {}, "c" },
        { "no start loses a tie to a start",
          { noticeFrom ("", "", 0, "a"), noticeFrom ("2025-06-01", "", 0, "b") }, {}, "b" },
        { "negative priorities still compare",
          { noticeFrom ("", "", -5, "a"), noticeFrom ("", "", -1, "b") }, {}, "b" },
        { "dismissing the choice falls to the runner-up",
          { noticeFrom ("2025-06-01", "", 1, "a"), noticeFrom ("2025-06-02", "", 1, "b"), noticeFrom ("", "", 2, "c") },
          { "c" }, "b" },
        { "dismissal compares exactly",
          { noticeFrom ("", "", 0, "a") }, { "A", "a " }, "a" },
        { "inactive ones are passed over",
          { noticeFrom ("2025-07-01", "", 9, "future"), noticeFrom ("", "2025-06-01", 9, "past"),
            noticeFrom ("2025-06-01T10:00", "", 9, "broken"), noticeFrom ("", "", 0, "plain") }, {}, "plain" },
        { "nothing left",
          { noticeFrom ("2025-07-01", "", 0, "a"), noticeFrom ("", "", 0, "b") }, { "b" }, nullptr },
        { "empty list", {}, {}, nullptr },
    };

    for (const auto& c : cases)
    {
        const auto* chosen = dock::pickNotice (c.notices, c.dismissed, now);
        // A null expectation means no notice qualifies, which pickNotice reports with a null
        // pointer.
        if (c.chosen == nullptr)
        {
            EXPECT_EQ (chosen, nullptr) << c.name;
            continue;
        }
        ASSERT_NE (chosen, nullptr) << c.name;
        EXPECT_EQ (chosen->id, c.chosen) << c.name;
        // The result points into the caller's vector, not at a copy, so it is valid only while
        // that vector is alive and unchanged.
        EXPECT_TRUE (chosen >= c.notices.data() && chosen < c.notices.data() + c.notices.size()) << "points into the list";
    }
}

TEST (NoticeChoice, ReadFromACatalogue)
{
    dock::CatalogSnapshot snapshot;
    // A string priority and a start with an offset go through the same reading as they do in
    // parseNotices.
    ASSERT_TRUE (dock::parseCatalog (R"({"products": [{"id": "p"}], "notices": [
        {"id": "old", "image": "https://h/o.svg", "from": "2025-01-01", "until": "2025-02-01", "priority": 5},
        {"id": "sale", "image": "https://h/s.svg", "from": "2025-06-01T00:00:00+02:00", "priority": "1"},
        {"id": "news", "image": "https://h/n.svg", "priority": 1}
    ]})", snapshot));
    ASSERT_EQ (snapshot.notices.size(), 3u);

    // The sale starts at midnight +02:00, which is 22:00 UTC the day before, so it is already
    // active at UTC midnight. At equal priority it beats the news notice because it has a start.
    // The old notice has priority 5 but has expired.
    const auto* chosen = dock::pickNotice (snapshot.notices, {}, utcMs (2025, 6, 1));
    ASSERT_NE (chosen, nullptr);
    EXPECT_EQ (chosen->id, "sale");
    // With the sale dismissed, the news notice is next. At an instant inside the old notice's
    // window the sale has not started, so the old notice wins on priority.
    EXPECT_EQ (dock::pickNotice (snapshot.notices, { "sale" }, utcMs (2025, 6, 1))->id, "news");
    EXPECT_EQ (dock::pickNotice (snapshot.notices, {}, utcMs (2025, 1, 15))->id, "old");
}
} // namespace
