/*
 * Verifies a file's code signature by reading the file at the path, with default options.
 */
#include "platform/CodeSignature.h"

#include "platform/linux/Authenticode.h"

namespace platform
{
CodeSignature verifyCodeSignature (const std::string& path)
{
    return authenticode::verify (path, {});
}
} // namespace platform
