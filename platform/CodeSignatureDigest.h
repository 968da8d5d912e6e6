#pragma once

#include "platform/CodeSignature.h"

#include <cstddef>
#include <memory>
#include <string>

namespace platform
{
/** What the code-signature check can take from a file's bytes while the file arrives, so that it
    need not read the whole file again afterwards. Fed the file's bytes in order from its first.
    Windows: nothing (WinVerifyTrust reads the file itself). Linux: the Authenticode image digest,
    computed as the bytes pass. */
class CodeSignatureDigest
{
public:
    CodeSignatureDigest();
    ~CodeSignatureDigest();
    CodeSignatureDigest (const CodeSignatureDigest&) = delete;
    CodeSignatureDigest& operator= (const CodeSignatureDigest&) = delete;

    /** The file's next bytes. */
    void update (const void* data, size_t size);

    /** verifyCodeSignature of the file at that path, using what was taken from the bytes given
        where it fits the file as it is now; the rest of the check reads the file as usual. */
    CodeSignature verify (const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace platform
