// The PE reader and the Authenticode check behind it, with the input as the program file.
#include "platform/linux/Authenticode.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::inputFile ("program.exe", data, size);
    const auto signature = platform::authenticode::verify (file.getFullPathName().toStdString(), { PLUGDOCK_FUZZ_CA_FILE });
    if (signature.trusted)
        fuzz::require (! signature.signerName.empty(), "a trusted signature names its signer");
    return 0;
}
