#pragma once

#include <string>

namespace platform
{
/** What the file system says about one path itself; a link is not followed. */
struct PathAttributes
{
    bool exists = false; // its attributes can be read (a dangling link exists)
    bool isLink = false; // a symbolic link, or on Windows any reparse point such as a junction
};

/** Windows: GetFileAttributesW and its reparse-point flag. Linux: lstat. An empty path does not exist. */
PathAttributes pathAttributes (const std::string& path);
} // namespace platform
