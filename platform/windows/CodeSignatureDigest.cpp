#include "platform/CodeSignatureDigest.h"

namespace platform
{
// WinVerifyTrust hashes the file itself: nothing is kept from the bytes as they pass.
struct CodeSignatureDigest::Impl
{
};

CodeSignatureDigest::CodeSignatureDigest() : impl (std::make_unique<Impl>()) {}
CodeSignatureDigest::~CodeSignatureDigest() = default;

void CodeSignatureDigest::update (const void*, size_t) {}

CodeSignature CodeSignatureDigest::verify (const std::string& path) const
{
    return verifyCodeSignature (path);
}
} // namespace platform
