// Bytes made into text: a body or file by its byte-order mark, a system name only when UTF-8.
#include "platform/Utf8.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = dock::textFromData (data, size);
    fuzz::require (platform::isValidUtf8Text (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8())),
                   "a document's text is well-formed");

    const std::string_view bytes (reinterpret_cast<const char*> (data), size);
    if (const auto name = dock::textFromUtf8 (bytes))
        fuzz::require (name->toStdString() == bytes, "a system name keeps its bytes");
    else
        fuzz::require (! platform::isValidUtf8Text (bytes), "only malformed names are refused");
    return 0;
}
