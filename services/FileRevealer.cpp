/*
 * Passes the file's full path, as a standard string, to the platform's file-manager call.
 */
#include "services/FileRevealer.h"

#include "platform/FileRevealer.h"

namespace dock
{
void revealInFileManager (const juce::File& file)
{
    platform::showInFileManager (file.getFullPathName().toStdString());
}
} // namespace dock
