// The notices the user has dismissed, remembered across runs in "dismissed-notices.json".
#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** "dismissed-notices.json" in the data folder (the folder is created, the file is not). */
juce::File getDismissedNoticesFile();

/** How many dismissed ids are kept; the oldest go first. */
constexpr int maxDismissedNotices = 100;

/** The dismissed notice ids with the file that keeps them. Used on the message thread only. */
struct DismissedNoticeStore
{
    juce::File file = getDismissedNoticesFile(); // where the list is kept
    juce::StringArray ids;                       // oldest first; at most maxDismissedNotices after any dismissal
};

/** Replaces the store's ids with those in its file: non-empty texts of the "dismissed" array, in
    file order, duplicates dropped, in time linear in the file's length. A missing, unreadable or
    oversized file (above 1 MiB, which is not read) leaves the list empty. */
void loadDismissedNotices (DismissedNoticeStore& store);

/** Moves the id to the end of the list (adding it when new), drops the oldest beyond
    maxDismissedNotices and rewrites the file whole. An empty id changes nothing. A failed write
    leaves the list changed in memory and the old file whole. */
void recordDismissedNotice (DismissedNoticeStore& store, const juce::String& id);

/** The file's document for these ids: {"dismissed": [ids, oldest first]}. */
juce::var dismissedNoticesDocument (const juce::StringArray& ids);
} // namespace dock
