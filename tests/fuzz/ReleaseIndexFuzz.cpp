// A product's release index document.
#include "services/Catalog.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The parser works on an existing product passed by reference. Its releases are read back from
    // that product after the call.
    dock::CatalogProduct product;
    product.id = "p";
    dock::parseReleaseIndex (fuzz::textOf (data, size), product);

    for (const auto& release : product.releases)
    {
        fuzz::require (release.version.isNotEmpty(), "every release has a version");
        for (const auto& artifact : release.artifacts)
            fuzz::require (artifact.url.isNotEmpty(), "every artifact has an address");
    }
    // The answer is ignored. The pick only has to run on whatever releases were kept, including
    // none at all.
    dock::pickRelease (product);
    return 0;
}
