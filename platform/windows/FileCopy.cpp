#include "platform/FileCopy.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform
{
bool copyFile (const std::string& source, const std::string& destination)
{
    // Fails when the destination exists (bFailIfExists), as on the other platforms.
    return CopyFileW (windows::toWide (source).c_str(), windows::toWide (destination).c_str(), TRUE) != 0;
}
} // namespace platform
