#include "services/DismissedNoticeStore.h"

#include "platform/SmallFile.h"
#include "services/DataDirectory.h"
#include "services/JsonDocument.h"
#include "services/TextFromBytes.h"

#include <unordered_set>

namespace dock
{
namespace
{
    const juce::Identifier dismissedKey ("dismissed");

    // Our own file, but still read with care: a damaged or planted file must not cost memory.
    constexpr int maxFileBytes = 1024 * 1024;
} // namespace

juce::File getDismissedNoticesFile()
{
    return getDataDirectory().getChildFile (dataNames::dismissedNotices);
}

juce::var dismissedNoticesDocument (const juce::StringArray& ids)
{
    juce::Array<juce::var> list;
    for (const auto& id : ids)
        list.add (id);

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty (dismissedKey, list);
    return juce::var (root.release());
}

void loadDismissedNotices (DismissedNoticeStore& store)
{
    JUCE_ASSERT_MESSAGE_THREAD

    store.ids.clear();

    const auto& file = store.file;
    if (file.getFullPathName().isEmpty())
        return;

    const auto bytes = platform::readSmallFile (file.getFullPathName().toStdString(), (size_t) maxFileBytes);
    if (! bytes)
        return;

    const auto root = parseJsonDocument (textFromData (bytes->data(), bytes->size()));
    auto* entries = json::member (root, dismissedKey).getArray();
    if (entries == nullptr)
        return;

    // A set beside the list: looking each id up in the list itself costs the square of its length.
    std::unordered_set<juce::String> seen;
    for (const auto& entry : *entries)
    {
        const auto id = json::asText (entry);
        if (id.isNotEmpty() && seen.insert (id).second)
            store.ids.add (id);
    }
}

void recordDismissedNotice (DismissedNoticeStore& store, const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (id.isEmpty())
        return;

    store.ids.removeString (id);
    store.ids.add (id);
    while (store.ids.size() > maxDismissedNotices)
        store.ids.remove (0);

    // A failed write keeps the change in memory; the next successful one stores it.
    writeJsonFile (store.file, dismissedNoticesDocument (store.ids));
}
} // namespace dock
