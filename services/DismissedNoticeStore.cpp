#include "services/DismissedNoticeStore.h"

#include "services/DataDirectory.h"
#include "services/JsonDocument.h"

namespace dock
{
namespace
{
    const juce::Identifier dismissedKey ("dismissed");

    // Our own file, but still read with care: a damaged or planted file must not cost memory.
    constexpr juce::int64 maxFileBytes = 1024 * 1024;

    // Writes the text beside the target and lets it replace the target only once it is complete,
    // so a failed write leaves the old file whole.
    bool replaceFileWith (const juce::File& target, const juce::String& text)
    {
        if (target.getParentDirectory().createDirectory().failed())
            return false;

        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out (temporary.getFile());
            if (out.failedToOpen())
                return false;
            const auto utf8 = text.toUTF8();
            if (! out.write (utf8.getAddress(), utf8.sizeInBytes() - 1))
                return false;
            out.flush();
            if (out.getStatus().failed())
                return false;
        }
        return temporary.overwriteTargetFileWithTemporary();
    }
} // namespace

juce::File getDismissedNoticesFile()
{
    return getDataDirectory().getChildFile (dataNames::dismissedNotices);
}

juce::String dismissedNoticesText (const juce::StringArray& ids)
{
    // juce's multi-line JSON already has the layout the file keeps: two spaces per level, CR LF
    // after every line but the last, nothing after the closing brace.
    juce::Array<juce::var> list;
    for (const auto& id : ids)
        list.add (id);

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty (dismissedKey, list);
    return juce::JSON::toString (juce::var (root.release()), false);
}

void loadDismissedNotices (DismissedNoticeStore& store)
{
    store.ids.clear();

    const auto& file = store.file;
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || file.getSize() > maxFileBytes)
        return;

    const auto root = parseJsonDocument (file.loadFileAsString());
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
    if (id.isEmpty())
        return;

    store.ids.removeString (id);
    store.ids.add (id);
    while (store.ids.size() > maxDismissedNotices)
        store.ids.remove (0);

    if (store.file.getFullPathName().isNotEmpty())
        replaceFileWith (store.file, dismissedNoticesText (store.ids));
}
} // namespace dock
