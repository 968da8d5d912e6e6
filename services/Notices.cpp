#include "services/Notices.h"

#include "services/JsonDocument.h"
#include "services/UnicodeLetters.h"

namespace dock
{
namespace
{
    // Member names of a notice entry in the catalogue's JSON, read by readNotice and parseNotices.
    const juce::Identifier noticesKey ("notices");
    const juce::Identifier idKey ("id");
    const juce::Identifier imageKey ("image");
    const juce::Identifier urlKey ("url");
    const juce::Identifier fromKey ("from");
    const juce::Identifier untilKey ("until");
    const juce::Identifier priorityKey ("priority");

    const char* const requiredImageScheme = "https://";

    bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    bool isIdCharacter (juce::juce_wchar c)
    {
        return c == '-' || c == '.' || c == '_' || isUnicodeLetterOrDigit (c);
    }

    // Characters at fixed positions of an ISO text; the text has at least `end` characters.
    bool digitsAt (const juce::String& text, int start, int end)
    {
        for (int i = start; i < end; ++i)
            if (! isAsciiDigit (text[i]))
                return false;
        return true;
    }

    // Reads a time text left to right (juce::String's operator[] walks from the start every time).
    struct Cursor
    {
        // Points into the text being parsed, so that text must outlive the cursor; reading halts
        // at the terminating null because no digit or skip test matches it.
        juce::String::CharPointerType p;

        juce::juce_wchar peek() const { return *p; }
        bool skip (juce::juce_wchar c)
        {
            if (*p != c)
                return false;
            ++p;
            return true;
        }

        // count digits as a number; -1 when one is missing.
        int digits (int count)
        {
            // On a non-digit the position stays where it stopped, e.g. "12ab" with count 4 reads
            // "1" and "2", then answers -1 at "a"; every caller gives up at once, so the position
            // no longer matters.
            int value = 0;
            for (int i = 0; i < count; ++i, ++p)
            {
                if (! isAsciiDigit (*p))
                    return -1;
                value = value * 10 + (int) (*p - '0');
            }
            return value;
        }
    };

    // Days from 1970-01-01 to the first of the given month (proleptic Gregorian calendar); months
    // outside 1..12 roll into the neighbouring years.
    juce::int64 daysToMonthStart (juce::int64 year, juce::int64 month)
    {
        // Normalises the month first: month 13 gives yearShift 1 and month 1 of the next year;
        // month 0 gives (-1 - 11) / 12 = -1 and month 12 of the year before, because the division
        // is made to round down.
        const auto monthsFromJanuary = month - 1;
        const auto yearShift = monthsFromJanuary >= 0 ? monthsFromJanuary / 12 : (monthsFromJanuary - 11) / 12;
        year += yearShift;
        month = monthsFromJanuary - yearShift * 12 + 1;
        year -= month <= 2 ? 1 : 0;
        // January and February count as the end of the previous year, so a leap day falls last in
        // its year; era is rounded down for negative years too.
        const auto era = (year >= 0 ? year : year - 399) / 400;
        const auto yearOfEra = year - era * 400;
        // Trace for January 1970: year becomes 1969, era 4, yearOfEra 369, dayOfYear (153 * 10 +
        // 2) / 5 = 306, dayOfEra 135080, and 4 * 146097 + 135080 - 719468 = 0.
        const auto dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
        const auto dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        return era * 146097 + dayOfEra - 719468;
    }

    // ISO 8601 as the notices use it: a date, optionally "T" and hh:mm:ss, then nothing, a
    // fraction of one to three digits (more are skipped), "Z" or an offset [+-]hh[:]mm. 0 when
    // the text does not follow that pattern.
    juce::int64 parseIsoTime (const juce::String& text)
    {
        Cursor at { text.getCharPointer() };

        const auto year = at.digits (4);
        if (year < 0 || ! at.skip ('-'))
            return 0;
        const auto month = at.digits (2);
        if (month < 0 || ! at.skip ('-'))
            return 0;
        const auto day = at.digits (2);
        if (day < 0)
            return 0;

        // Holds the time of day, fraction and offset, added to the day count at the end; a date
        // alone means midnight UTC.
        juce::int64 milliseconds = 0;

        if (at.skip ('T'))
        {
            const auto hours = at.digits (2);
            if (hours < 0 || ! at.skip (':'))
                return 0;
            const auto minutes = at.digits (2);
            if (minutes < 0 || ! at.skip (':'))
                return 0;
            const auto seconds = at.digits (2);
            if (seconds < 0)
                return 0;

            milliseconds = ((hours * 60 + minutes) * 60 + seconds) * (juce::int64) 1000;

            // A fraction keeps its first three digits as milliseconds: ".5" reads 5 and scales to
            // 500, and ".123456" reads 123 and skips the rest; a "." with no digit fails.
            if (at.skip ('.') || at.skip (','))
            {
                int count = 0, fraction = 0;
                for (; isAsciiDigit (at.peek()); ++at.p, ++count)
                    if (count < 3)
                        fraction = fraction * 10 + (int) (at.peek() - '0');
                if (count == 0)
                    return 0;
                for (int scale = juce::jmin (count, 3); scale < 3; ++scale)
                    fraction *= 10;
                milliseconds += fraction;
            }
        }

        // The sign is read before it is skipped, because skip moves past it.
        const auto sign = at.peek();
        if (at.skip ('+') || at.skip ('-'))
        {
            const auto offsetHours = at.digits (2);
            if (offsetHours < 0)
                return 0;
            // The colon of the offset is optional, so "+0200" and "+02:00" both read.
            at.skip (':');
            const auto offsetMinutes = at.digits (2);
            if (offsetMinutes < 0)
                return 0;
            const auto offsetMs = (offsetHours * 60 + offsetMinutes) * (juce::int64) 60000;
            // The offset is subtracted to reach UTC: "T10:00:00+02:00" gives 08:00 UTC, and
            // "-02:00" gives 12:00.
            milliseconds += sign == '-' ? offsetMs : -offsetMs;
        }
        else
        {
            // With an offset, a "Z" is not skipped, so "+02:00Z" leaves text behind and fails the
            // end test below.
            at.skip ('Z');
        }

        if (! at.p.isEmpty())
            return 0;

        const auto days = daysToMonthStart (year, month) + day - 1;
        // 0 doubles as the failure value, so a text that comes out at exactly zero milliseconds is
        // dropped by parseNoticeTime as unusable.
        return days * 86400000 + milliseconds;
    }

    bool isWindowsDeviceName (const juce::String& stem)
    {
        // The second argument makes the match ignore case, so "con" and "Nul" count as device
        // names too.
        static const juce::StringArray plainNames { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
        if (plainNames.contains (stem, true))
            return true;

        // COM1..COM9 and LPT1..LPT9, also with the superscript digits Windows treats alike.
        if (stem.length() != 4)
            return false;
        // E.g. "com1" and "LPT9" match; "COM0" also matches, since '0' is accepted here.
        const auto prefix = stem.substring (0, 3);
        const auto digit = stem[3];
        const bool isPortDigit = (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
        return isPortDigit && (prefix.equalsIgnoreCase ("COM") || prefix.equalsIgnoreCase ("LPT"));
    }

    Notice readNotice (const juce::var& entry)
    {
        Notice notice;
        notice.id = json::text (entry, idKey);
        notice.image = json::text (entry, imageKey);
        notice.url = json::text (entry, urlKey);
        notice.from = json::text (entry, fromKey);
        notice.until = json::text (entry, untilKey);
        notice.priority = json::integer (entry, priorityKey);
        return notice;
    }

    juce::int64 startValue (const Notice& notice)
    {
        // A missing or unusable start counts as 0, so in pickNotice a notice with a start outranks
        // one of equal priority without a start.
        return parseNoticeTime (notice.from).value_or (0);
    }
} // namespace

std::vector<Notice> parseNotices (const juce::var& catalogRoot)
{
    std::vector<Notice> notices;
    // A root without an array under "notices" yields the empty list.
    const auto entries = json::member (catalogRoot, noticesKey);
    auto* array = entries.getArray();
    if (array == nullptr)
        return notices;

    for (const auto& entry : *array)
    {
        if (! entry.isObject())
            continue;
        auto notice = readNotice (entry);
        // Catalogue order is kept, and entries with the same id are all kept.
        if (isValidNoticeId (notice.id) && notice.image.startsWith (requiredImageScheme))
            notices.push_back (std::move (notice));
    }
    return notices;
}

bool isValidNoticeId (const juce::String& id)
{
    const auto length = id.length();
    // The length is counted in characters, not bytes; a leading "." rules out "." and ".." as well
    // as hidden file names.
    if (length < 1 || length > maxNoticeIdLength || id[0] == '.')
        return false;

    // Walks the text by pointer once, instead of indexing, which would restart from the beginning
    // for each character.
    for (auto p = id.getCharPointer(); ! p.isEmpty();)
        if (! isIdCharacter (p.getAndAdvance()))
            return false;
    return true;
}

bool isSafeFileStem (const juce::String& name)
{
    // Only the part before the first "." is tested as a device name: "com1.svg" fails, while
    // "console" passes because it has neither four characters nor a listed name.
    return isValidNoticeId (name) && ! isWindowsDeviceName (name.upToFirstOccurrenceOf (".", false, false));
}

bool isIsoDateTime (const juce::String& text)
{
    const auto length = text.length();
    if (length < 10)
        return false;
    if (! (digitsAt (text, 0, 4) && text[4] == '-' && digitsAt (text, 5, 7) && text[7] == '-' && digitsAt (text, 8, 10)))
        return false;
    if (length == 10)
        return true;
    // Anything may follow the seconds here; parseIsoTime makes the strict check of the rest.
    return text[10] == 'T' && length >= 19
           && digitsAt (text, 11, 13) && text[13] == ':'
           && digitsAt (text, 14, 16) && text[16] == ':'
           && digitsAt (text, 17, 19);
}

std::optional<juce::int64> parseNoticeTime (const juce::String& text)
{
    // Blanks around the text are allowed and removed before both checks.
    const auto trimmed = text.trim();
    if (! isIsoDateTime (trimmed))
        return std::nullopt;
    const auto milliseconds = parseIsoTime (trimmed);
    if (milliseconds == 0)
        return std::nullopt;
    return milliseconds;
}

bool isNoticeActive (const Notice& notice, juce::int64 nowMs)
{
    // A start that is present but unusable makes the notice never active, rather than active from
    // the beginning.
    if (notice.from.isNotEmpty())
    {
        const auto start = parseNoticeTime (notice.from);
        if (! start.has_value() || nowMs < *start)
            return false;
    }

    // Without an end the notice stays active from its start onward.
    if (notice.until.isEmpty())
        return true;

    const auto end = parseNoticeTime (notice.until);
    return end.has_value() && nowMs < *end;
}

const Notice* pickNotice (const std::vector<Notice>& notices, const juce::StringArray& dismissedIds, juce::int64 nowMs)
{
    const Notice* choice = nullptr;
    // Start of the current choice, kept so that it is not parsed again for each comparison.
    juce::int64 choiceStart = 0;

    for (const auto& notice : notices)
    {
        if (dismissedIds.contains (notice.id) || ! isNoticeActive (notice, nowMs))
            continue;

        const auto start = startValue (notice);
        // Only a strictly greater priority, or an equal priority with a strictly later start,
        // replaces the choice; on a full tie the earlier notice in the list wins.
        if (choice == nullptr
            || notice.priority > choice->priority
            || (notice.priority == choice->priority && start > choiceStart))
        {
            choice = &notice;
            choiceStart = start;
        }
    }
    // Points into the vector passed in, so it is valid only while that vector is neither changed
    // nor destroyed.
    return choice;
}
} // namespace dock
