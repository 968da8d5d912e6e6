#pragma once

#include <string>

namespace platform
{
/** Copies a file's bytes into a new file at the destination (which must not exist), the way the
    system copies files quickly: Windows CopyFileW; Linux copy_file_range, falling back to plain
    reads and writes. Answers false, with no destination left behind, when the copy fails. */
bool copyFile (const std::string& source, const std::string& destination);

/** Puts a file in the place of another one in the same folder in one step, so that the old one
    stays whole until the new one has taken its name: Windows MoveFileExW with
    MOVEFILE_REPLACE_EXISTING; Linux rename(2). A missing destination is simply created. Answers
    false, with both names as they were, when it fails (for instance when a folder has that name). */
bool replaceFile (const std::string& replacement, const std::string& destination);
} // namespace platform
