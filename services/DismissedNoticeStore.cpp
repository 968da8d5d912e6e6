#include "services/DismissedNoticeStore.h"

#include "services/DataDirectory.h"
#include "services/JsonDocument.h"
#include "services/TextFromBytes.h"

namespace dock
{
namespace
{
    const juce::Identifier dismissedKey ("dismissed");

    // Our own file, but still read with care: a damaged or planted file must not cost memory.
    constexpr juce::int64 maxFileBytes = 1024 * 1024;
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
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || file.getSize() > maxFileBytes)
        return;

    const auto root = parseJsonDocument (loadTextFile (file));
    auto* entries = json::member (root, dismissedKey).getArray();
    if (entries == nullptr)
        return;

    for (const auto& entry : *entries)
    {
        const auto id = json::asText (entry);
        if (id.isNotEmpty())
            store.ids.addIfNotAlreadyThere (id);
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
