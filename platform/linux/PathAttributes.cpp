/*
 * Reports whether a path exists and whether it is itself a symbolic link, since lstat does not
 * follow links; an empty path or a failed lstat leaves the defaults.
 */
#include "platform/PathAttributes.h"

#include <sys/stat.h>

namespace platform
{
PathAttributes pathAttributes (const std::string& path)
{
    PathAttributes attributes;
    struct stat info {};

    if (path.empty() || lstat (path.c_str(), &info) != 0)
        return attributes;

    attributes.exists = true;
    attributes.isLink = S_ISLNK (info.st_mode);
    return attributes;
}
} // namespace platform
