#pragma once

#include <cstddef>
#include <string>

namespace platform
{
/** Creates a new file at the path (which must not exist) holding exactly these bytes, which are
    on the disk when it returns: Windows CreateFileW (CREATE_NEW), WriteFile, FlushFileBuffers;
    Linux open (O_EXCL), write, fsync. Answers false, with nothing left at the path, when any step
    fails (a full or read-only disk included). */
bool writeNewFile (const std::string& path, const void* data, std::size_t size);

/** Copies a file's bytes into a new file at the destination (which must not exist), the way the
    system copies files quickly, and has them on the disk when it returns: Windows CopyFileW, then
    FlushFileBuffers on the copy; Linux copy_file_range, falling back to plain reads and writes,
    then fsync. Answers false, with no destination left behind, when the copy fails. */
bool copyFile (const std::string& source, const std::string& destination);

/** Puts a file in the place of another one in the same folder in one step, so that the old one
    stays whole until the new one has taken its name, and the new name survives a power cut once
    it returns: Windows MoveFileExW with MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH;
    Linux rename(2), then fsync of the folder. A missing destination is simply created. Answers
    false, with both names as they were, when it fails (for instance when a folder has that name). */
bool replaceFile (const std::string& replacement, const std::string& destination);
} // namespace platform
