// Notices from the catalogue: reading them, the id rule, time texts, activity and the choice of
// the one notice to show.
#pragma once

#include "services/JuceCore.h"

#include <optional>
#include <vector>

namespace dock
{
/** One entry of the catalogue's notice list. */
struct Notice
{
    juce::String id;    // dismissals refer to it; the banner file is named after it
    juce::String image; // banner image address, always begins with "https://"
    juce::String url;   // where the banner links to, as written
    juce::String from;  // start time as written, or empty
    juce::String until; // end time as written, or empty
    int priority = 0;   // larger wins
};

/** Longest notice id kept, in code points. */
constexpr int maxNoticeIdLength = 80;

/** The notices of a parsed catalogue root (its member "notices"), in catalogue order; entries of
    the wrong shape, with an id breaking isValidNoticeId or an image not beginning with "https://"
    are left out. Empty when the root is not an object or holds no such array. */
std::vector<Notice> parseNotices (const juce::var& catalogRoot);

/** The id rule: 1 to 80 code points, not beginning with ".", each a letter or digit of any script
    or one of "-", "." and "_". Such a name is also safe as a single file name (no separators, not
    "." or "..", no blanks), which is why the catalogue's product ids are judged by it too. */
bool isValidNoticeId (const juce::String& id);

/** Whether a name from outside may name a cached file ("<name>.svg" and the like) on every
    platform: isValidNoticeId, and not one of Windows' device names (CON, NUL, COM1, ...), which
    stay devices whatever extension follows them. */
bool isSafeFileStem (const juce::String& name);

/** The shape test of a time text: "YYYY-MM-DD" alone, or followed by "THH:MM:SS" and anything;
    field ranges are not tested. */
bool isIsoDateTime (const juce::String& text);

/** The time of a time text in milliseconds since 1970 UTC: trimmed, shape-tested and parsed as
    ISO 8601; nothing when any step fails or the parse gives 0. */
std::optional<juce::int64> parseNoticeTime (const juce::String& text);

/** Whether the notice is shown at nowMs (milliseconds since 1970 UTC): from its start inclusive
    to its end exclusive; a time that is present but unusable makes it never active. */
bool isNoticeActive (const Notice& notice, juce::int64 nowMs);

/** The notice to show at nowMs: of the active, undismissed notices the one of highest priority,
    then of latest start, then the first in catalogue order. Points into the list given; null when
    none qualifies. */
const Notice* pickNotice (const std::vector<Notice>& notices, const juce::StringArray& dismissedIds, juce::int64 nowMs);
} // namespace dock
