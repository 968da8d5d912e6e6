// The catalogue document, and the cache written from it: what was accepted loads again from the
// cache with the same products, offer and notices.
#include "services/Catalog.h"
#include "services/JsonDocument.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
juce::String describe (const dock::CatalogSnapshot& s)
{
    juce::String text;
    for (const auto& p : s.products)
        text << p.id << '|' << p.name << '|' << p.tagline << '|' << p.mascot << '|' << p.mascotModule << '|' << p.mascotMotion
             << '|' << p.landingUrl << '|' << p.shopUrl << '|' << p.latestStable << '|' << p.latestBeta << '\n';
    const auto& m = s.manager;
    text << m.version << '|' << m.minSupported << '|' << m.released << '|' << m.filename << '|' << m.url << '|' << m.sha256
         << '|' << m.size << '|' << m.changelog.joinIntoString ("/") << '\n';
    for (const auto& n : s.notices)
        text << n.id << '|' << n.image << '|' << n.url << '|' << n.from << '|' << n.until << '|' << n.priority << '\n';
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = fuzz::textOf (data, size);
    dock::CatalogSnapshot fresh;
    if (! dock::parseCatalog (text, fresh))
        return 0;

    fuzz::require (! fresh.products.empty(), "an accepted catalogue has products");
    for (const auto& product : fresh.products)
        fuzz::require (product.id.isNotEmpty(), "every product has an id");

    // As the cache file keeps it ("catalog" member) and as loading it reads it back.
    auto* root = new juce::DynamicObject();
    root->setProperty ("fetchedAt", "2026-01-01T00:00:00.000+00:00");
    root->setProperty ("catalog", dock::parseJsonDocument (text));
    const auto cacheText = dock::jsonFileText (juce::var (root));

    const auto cache = dock::parseJsonDocument (cacheText);
    dock::CatalogSnapshot cached;
    fuzz::require (dock::parseCatalog (dock::jsonText (cache.getProperty ("catalog", {}), false), cached),
                   "the cache of an accepted catalogue loads");
    fuzz::require (describe (cached) == describe (fresh), "the cache gives back the same catalogue");
    return 0;
}
