// The dismissed-notices file: whatever it holds loads, and the list it gives is written and
// loaded back unchanged.
#include "services/DismissedNoticeStore.h"
#include "services/JsonDocument.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    dock::DismissedNoticeStore store { fuzz::inputFile ("dismissed-notices.json", data, size), {} };
    dock::loadDismissedNotices (store);

    for (const auto& id : store.ids)
        fuzz::require (id.isNotEmpty(), "no empty id is loaded");

    fuzz::require (dock::writeJsonFile (store.file, dock::dismissedNoticesDocument (store.ids)), "the list is written");
    dock::DismissedNoticeStore reloaded { store.file, {} };
    dock::loadDismissedNotices (reloaded);
    fuzz::require (reloaded.ids == store.ids, "the written list loads back unchanged");
    return 0;
}
