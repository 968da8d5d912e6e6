#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform
{
/** The whole content of a small plain file, with one open and one size-and-kind query on the open
    file. Nothing when the path names no plain file (missing, a folder, a pipe or a device: none of
    them is read, and opening one does not block), when the file is empty or holds more than
    `maxBytes`, or when it cannot be read. Links are followed.
    Windows: CreateFileW (which refuses a folder), GetFileType, GetFileSizeEx, ReadFile.
    Linux: open (non-blocking), fstat, read. */
std::optional<std::string> readSmallFile (const std::string& path, std::size_t maxBytes);
} // namespace platform
