// Timestamp countersignatures of an Authenticode signature: RFC 3161 tokens and the older
// PKCS#9 countersignature. A valid stamp moves the moment at which the signer's chain is judged
// to the stamped time, as Windows does, so a certificate that expired after signing still counts.
#pragma once

#include "platform/linux/Authenticode.h"
#include "platform/linux/OpenSslHandles.h"

#include <cstdint>
#include <ctime>
#include <optional>

namespace platform::authenticode
{
struct Timestamp
{
    enum class Kind { none, valid, invalid };
    Kind kind = Kind::none;
    time_t time = 0;   // the stamped moment, when valid
};

/** Finds and verifies the timestamp of a signer: its signature over the signer's signature
    value, and its signing authority's chain (time-stamping usage) at the stamped moment. */
Timestamp readTimestamp (PKCS7* signature, PKCS7_SIGNER_INFO* signer, const Options& options);

/** A trust store as the options say, or nothing when it cannot be loaded. */
StorePtr makeTrustStore (const Options& options);

/** Whether the certificate chains to a trusted root at that moment, carries the given extended
    key usage (XKU_... bit) itself, and no certificate above it restricts usage to others. */
bool chainIsTrusted (X509_STORE* store, X509* leaf, STACK_OF (X509) * untrusted, time_t at, uint32_t requiredUsage);

/** An ASN.1 time as seconds since 1970, UTC. */
std::optional<time_t> asTime (const ASN1_TIME* time);
} // namespace platform::authenticode
