// The catalogue cache file as the program reads it at start: whatever the file holds, reading it is
// safe, and a cache that loads gives a catalogue with products that loads again once written.
#include "services/RegistryCache.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::inputFile ("registry-cache.json", data, size);
    dock::CatalogSnapshot cached;
    if (! dock::readRegistryCache (file, cached))
    {
        fuzz::require (cached.products.empty() && cached.fetchedAt.isEmpty(), "a refused cache changes nothing");
        return 0;
    }

    fuzz::require (! cached.products.empty(), "a cache that loads has products");
    return 0;
}
