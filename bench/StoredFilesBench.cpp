// Reading the program's stored files at start, on the message thread. Times loading the
// dismissed-notices list of 1,000 to 90,000 ids against parsing the same file's text alone, and
// refusing a 100 MB catalogue cache against reading the empty one, measured in the same run: a
// load that stays linear keeps its ratio as the list grows.
#include "bench/Figures.h"
#include "services/DismissedNoticeStore.h"
#include "services/JsonDocument.h"
#include "services/RegistryCache.h"
#include "services/TextFromBytes.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int rounds = 9;

/** {"dismissed": [ids]} in the program's layout, each id a short text, every tenth one twice. */
void writeList (const juce::File& file, int count)
{
    juce::StringArray ids;
    for (int i = 0; i < count; ++i)
        ids.add (juce::String::toHexString (i));
    for (int i = 0; i < count / 10; ++i)
        ids.add (ids[i * 10]);

    juce::String text ("{\"dismissed\": [");
    text << ids.joinIntoString (",", 0, -1).replace (",", "\",\"").quoted() << "]}";
    file.replaceWithText (text);
}
} // namespace

int main()
{
    juce::MessageManager::getInstance(); // the list is the message thread's
    const auto root = juce::File::createTempFile ("plugdock-stored-files-bench");
    root.createDirectory();

    double load[1] = { 0.0 };
    getloadavg (load, 1);
    std::printf ("dismissed-notices list, %d rounds, load average %.1f: load against parsing its text\n", rounds, load[0]);

    for (const int count : { 1000, 10000, 90000 })
    {
        dock::DismissedNoticeStore store { root.getChildFile ("dismissed-notices.json"), {} };
        writeList (store.file, count);

        std::vector<double> ratios;
        for (int i = 0; i < rounds; ++i)
        {
            const auto loading = bench::millisecondsOf ([&] { dock::loadDismissedNotices (store); });
            const auto parsing = bench::millisecondsOf ([&] { dock::parseJsonDocument (dock::loadTextFile (store.file)); });
            ratios.push_back (loading / parsing);
        }
        std::printf ("  %6d ids (%d loaded): %.2f times the parse\n", count, store.ids.size(), bench::median (ratios));
    }

    const auto planted = root.getChildFile ("planted/registry-cache.json");
    const auto empty = root.getChildFile ("empty/registry-cache.json");
    planted.getParentDirectory().createDirectory();
    empty.getParentDirectory().createDirectory();
    {
        juce::FileOutputStream out (planted);
        out << "{\"fetchedAt\": \"x\", \"catalog\": {\"products\": [{\"id\": \"a\"}]}, \"pad\": \"";
        out.writeRepeatedByte ('x', 100 * 1000 * 1000);
        out << "\"}";
    }
    empty.replaceWithText ("{}");

    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i)
    {
        dock::CatalogSnapshot snapshot;
        const auto refusing = bench::millisecondsOf ([&] { dock::readRegistryCache (planted, snapshot); });
        const auto reading = bench::millisecondsOf ([&] { dock::readRegistryCache (empty, snapshot); });
        ratios.push_back (refusing / reading);
    }
    std::printf ("catalogue cache of 100 MB refused: %.2f times reading a cache of 2 bytes\n", bench::median (ratios));

    root.deleteRecursively();
    juce::MessageManager::deleteInstance();
    return 0;
}
