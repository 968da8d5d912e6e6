// Authenticode verification of PE files on OpenSSL's libcrypto: the Linux side of
// platform/CodeSignature.h, with the trust store open to choice so tests can bring their own.
#pragma once

#include "platform/CodeSignature.h"

#include <string>

namespace platform::authenticode
{
class StreamedImageDigest;

struct Options
{
    /** PEM file of trusted root certificates; empty: the system's trust store. */
    std::string caFile;
};

/** Verifies the first embedded signature of a PE32 or PE32+ file: the Authenticode image hash,
    the PKCS#7 signature, the chain to a trusted root with the code-signing usage, and a
    timestamp countersignature (RFC 3161 or the older one) when there is one, in which case the
    chain is judged at the stamped time. No revocation check, nothing fetched. Malformed input of
    any kind answers not trusted.
    With the image digest taken while the file arrived, the image is not read again when that
    digest fits the file (same size and headers, SHA-256); otherwise, or without one, it is. */
CodeSignature verify (const std::string& path, const Options& options, const StreamedImageDigest* arrived = nullptr);
} // namespace platform::authenticode
