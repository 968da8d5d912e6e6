#pragma once

#include <cstddef>
#include <cstdint>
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

/** The same step as replaceFile without waiting for the disk (Windows MoveFileExW with
    MOVEFILE_REPLACE_EXISTING; Linux rename(2)): for files that need not survive a power cut. */
bool renameFile (const std::string& replacement, const std::string& destination);

/** Gives a file's bytes a second name at the destination (which must not exist), on the disk when
    it returns, without writing them a second time where the system allows: a hard link where both
    names lie on one volume, after the source's data is flushed (Windows FlushFileBuffers, then
    CreateHardLinkW; Linux fdatasync, then link(2)), and copyFile everywhere else (another volume, a
    file system without links). The names then share the bytes until either is deleted or replaced,
    so neither may be written through afterwards. Answers false, with no destination left behind,
    when it fails. */
bool linkOrCopyFile (const std::string& source, const std::string& destination);

/** For a file that another thread is still writing: puts what has been written of it so far on the
    disk, so that the flush once the writing ends finds little left (a disk that is told only at the
    end writes it all then). Linux: fdatasync through a descriptor of its own, which waits for the
    disk but not for the writer. Windows: nothing; its cache manager writes behind a writer by
    itself, and the writer's handle shares no write access. A file that can't be opened is left alone. */
void writeBehind (const std::string& path);
} // namespace platform
