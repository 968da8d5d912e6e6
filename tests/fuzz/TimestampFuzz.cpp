// The timestamp reader, with the input as a PKCS#7 signature (DER) whose signers' countersignatures
// it reads.
#include "platform/linux/AuthenticodeTimestamp.h"
#include "tests/fuzz/FuzzSupport.h"

#include <openssl/pkcs7.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const unsigned char* p = data;
    // d2i_PKCS7 answers null for bytes that are not a PKCS#7 structure, and such input has nothing
    // further to check.
    PKCS7* signature = d2i_PKCS7 (nullptr, &p, (long) size);
    if (signature == nullptr)
        return 0;

    // Only the signed type has signer infos to read countersignatures from.
    if (PKCS7_type_is_signed (signature))
    {
        if (STACK_OF (PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info (signature))
        {
            // The options carry the fuzz CA file as their trust list.
            const platform::authenticode::Options options { PLUGDOCK_FUZZ_CA_FILE };
            for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num (signers); ++i)
            {
                const auto stamp = platform::authenticode::readTimestamp (signature, sk_PKCS7_SIGNER_INFO_value (signers, i), options);
                // Every signer's stamp is read, and any kind other than valid must report time 0.
                if (stamp.kind != platform::authenticode::Timestamp::Kind::valid)
                    fuzz::require (stamp.time == 0, "only a valid stamp carries a time");
            }
        }
    }
    // The parsed structure is freed on every path that got this far.
    PKCS7_free (signature);
    return 0;
}
