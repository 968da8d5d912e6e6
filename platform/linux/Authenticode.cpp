#include "platform/linux/Authenticode.h"

namespace platform::authenticode
{
CodeSignature verify (const std::string&, const Options&)
{
    return {}; // not trusted until verified
}
} // namespace platform::authenticode
