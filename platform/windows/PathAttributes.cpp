/*
 * Reports whether a path exists and is a reparse point, using one GetFileAttributesW query on its
 * UTF-16 form; an empty path gives the default attributes.
 */
#include "platform/PathAttributes.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform
{
PathAttributes pathAttributes (const std::string& path)
{
    PathAttributes attributes;
    if (path.empty())
        return attributes;

    const DWORD flags = GetFileAttributesW (windows::toWide (path).c_str());
    // Any failure, access denied included, reads as a path that does not exist.
    if (flags == INVALID_FILE_ATTRIBUTES)
        return attributes;

    attributes.exists = true;
    attributes.isLink = (flags & FILE_ATTRIBUTE_REPARSE_POINT) != 0; // symbolic links and junctions alike
    return attributes;
}
} // namespace platform
