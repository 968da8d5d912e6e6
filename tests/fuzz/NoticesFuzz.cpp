// The notices of a catalogue: ids, images and times as the rules let them through, and the pick.
#include "services/JsonDocument.h"
#include "services/Notices.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Unreadable text reaches parseNotices as whatever value parseJsonDocument answers for it, so
    // the parser also meets non-documents.
    const auto notices = dock::parseNotices (dock::parseJsonDocument (fuzz::textOf (data, size)));

    juce::StringArray dismissed;
    for (const auto& notice : notices)
    {
        fuzz::require (dock::isValidNoticeId (notice.id), "a kept notice has a valid id");
        fuzz::require (notice.image.startsWith ("https://"), "a kept notice's image is an https address");
        // The answers are discarded. These calls only have to run through every kept time text
        // under the sanitizers.
        dock::parseNoticeTime (notice.from);
        dock::parseNoticeTime (notice.until);
        // Only the first kept notice is dismissed, so the pick has to skip it while still being
        // able to choose the others.
        if (dismissed.isEmpty())
            dismissed.add (notice.id);
    }

    // There are three instants: zero, a value in between, and the largest int64. Any arithmetic on
    // now therefore meets both ends of its range.
    for (const auto now : { (juce::int64) 0, (juce::int64) 1767225600000, std::numeric_limits<juce::int64>::max() })
    {
        if (const auto* picked = dock::pickNotice (notices, dismissed, now))
        {
            fuzz::require (! dismissed.contains (picked->id), "a dismissed notice is never picked");
            fuzz::require (dock::isNoticeActive (*picked, now), "the picked notice is active");
        }
    }
    return 0;
}
