#include "services/FileRevealer.h"

namespace dock
{
void revealInFileManager (const juce::File& file)
{
    file.revealToUser();
}
} // namespace dock
