#pragma once

#include <string>

namespace platform
{
/** What the platform's trust provider says about a file's embedded code signature. */
struct CodeSignature
{
    bool trusted = false;     // the embedded signature is valid and chains to a trusted root
    std::string signerName;   // the first signer's common name (UTF-8); empty when none or unreadable
};

/** Verifies the embedded Authenticode signature of the file at that full path against the
    system's trust store, offline: no revocation check, nothing fetched.
    Windows: WinVerifyTrust (WINTRUST_ACTION_GENERIC_VERIFY_V2) and Crypt32 for the signer's name.
    Linux: Authenticode on OpenSSL (platform/linux/Authenticode.h). Anything that cannot be
    verified is not trusted; the signer's name is read only when the signature is trusted. */
CodeSignature verifyCodeSignature (const std::string& path);
} // namespace platform
