#pragma once

#include <string>

namespace platform
{
/** Copies a file's bytes into a new file at the destination (which must not exist), the way the
    system copies files quickly: Windows CopyFileW; Linux copy_file_range, falling back to plain
    reads and writes. Answers false, with no destination left behind, when the copy fails. */
bool copyFile (const std::string& source, const std::string& destination);
} // namespace platform
