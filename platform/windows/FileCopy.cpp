#include "platform/FileCopy.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform
{
bool copyFile (const std::string& source, const std::string& destination)
{
    // Fails when the destination exists (bFailIfExists), as on the other platforms.
    const auto to = windows::toWide (destination);
    const bool taken = GetFileAttributesW (to.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (CopyFileW (windows::toWide (source).c_str(), to.c_str(), TRUE) != 0)
        return true;

    // A copy that failed part of the way (a full disk) may leave its beginning behind; a name that
    // was already taken belongs to someone else and stays.
    if (! taken)
        DeleteFileW (to.c_str());
    return false;
}

bool replaceFile (const std::string& replacement, const std::string& destination)
{
    return MoveFileExW (windows::toWide (replacement).c_str(), windows::toWide (destination).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
} // namespace platform
