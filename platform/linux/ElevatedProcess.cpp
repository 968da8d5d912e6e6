#include "platform/ElevatedProcess.h"

namespace platform
{
// There is no elevation prompt the program could rely on here (no registrations exist either), so
// nothing is ever started with raised rights.
ElevatedStart runElevatedAndWait (const std::string&, const std::string&, unsigned int)
{
    return ElevatedStart::notStarted;
}
} // namespace platform
