/*
 * Collects the image's bytes through update as they arrive, then hands that accumulated digest,
 * together with the path and default options, to authenticode::verify.
 */
#include "platform/CodeSignatureDigest.h"

#include "platform/linux/Authenticode.h"
#include "platform/linux/StreamedImageDigest.h"

namespace platform
{
struct CodeSignatureDigest::Impl
{
    authenticode::StreamedImageDigest imageDigest;
};

CodeSignatureDigest::CodeSignatureDigest() : impl (std::make_unique<Impl>()) {}
CodeSignatureDigest::~CodeSignatureDigest() = default;

void CodeSignatureDigest::update (const void* data, size_t size)
{
    impl->imageDigest.update (data, size);
}

CodeSignature CodeSignatureDigest::verify (const std::string& path) const
{
    return authenticode::verify (path, {}, &impl->imageDigest);
}
} // namespace platform
