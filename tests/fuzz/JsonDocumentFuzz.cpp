// The JSON reader every document goes through; what it reads, the program's file layout writes
// and reads back to the same text.
#include "services/JsonDocument.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto value = dock::parseJsonDocument (fuzz::textOf (data, size));
    if (value.isVoid())
        return 0;

    fuzz::require (value.isObject() || value.isArray(), "a document is an object or an array");
    const auto written = dock::jsonFileText (value);
    const auto again = dock::parseJsonDocument (written);
    fuzz::require (! again.isVoid(), "the written text reads again");
    fuzz::require (dock::jsonFileText (again) == written, "the written text reads back to the same value");
    return 0;
}
