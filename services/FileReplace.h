// The one way the program replaces a file whole: its own files (the catalogue cache, the dismissed
// notices, the cached images, the log's trim), the downloads it stages and the installers it hands
// to the user.
#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** Replaces the file's content with these bytes. The bytes go to a new temporary name in the
    file's folder and are on the disk before that name takes the file's in one step, which is on the
    disk too before this returns (platform::writeNewFile, platform::replaceFile): whatever ends the
    program or the machine, the file holds either its old content or the new one. When anything
    fails the temporary file is removed and the old file stays whole. A folder in the file's place
    stays, and no file is written for the empty path. Answers whether the file holds the bytes. */
bool replaceFileWithData (const juce::File& file, const void* data, size_t size);

/** replaceFileWithData with the text's UTF-8 bytes: no byte-order mark, line ends as they are. */
bool replaceFileWithText (const juce::File& file, const juce::String& text);

/** Gives a name the bytes of a file, replacing a file of that name only once they are complete and
    on the disk, the way replaceFileWithData replaces one. The name shares the file's bytes where the
    system allows (platform::linkOrCopyFile), so the program never writes through either name
    afterwards: it only replaces or deletes them. A file copied onto itself is left as it is and
    counts as copied (on Windows a name in another letter case is the same file). Answers whether
    the destination now holds the bytes. */
bool copyFileReplacing (const juce::File& source, const juce::File& destination);

/** Gives a complete file the destination's name in the same folder, in one step (platform::renameFile):
    the old destination stays whole until then. Not waited onto the disk: it serves the download
    staging folder, which every start empties. A folder in the destination's place stays. Answers
    whether the destination is now the file. */
bool moveFileReplacing (const juce::File& source, const juce::File& destination);

/** Copies an existing file into the folder under its own name (copyFileReplacing), creating the
    folder with its missing parents first. Answers the copy, or the empty path when the file is not
    an existing file, no folder is given (the empty path would put the copy at the root of the
    drive), or the copy fails. */
juce::File copyIntoFolder (const juce::File& file, const juce::File& folder);

/** Whether the name is one the replacement gives its temporary files: "." + the file's name +
    ".vanto-" + 16 hexadecimal digits + ".tmp". */
bool isReplacementTemporaryName (const juce::String& fileName);

/** Deletes the replacement's temporary files lying directly in the folder: what a replacement
    broken off by a kill or a power cut left behind. Nothing else in the folder is touched. */
void removeReplacementTemporaries (const juce::File& folder);
} // namespace dock
