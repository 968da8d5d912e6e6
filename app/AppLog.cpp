#include "app/AppLog.h"

#include "services/AppInfo.h"
#include "services/DataDirectory.h"
#include "services/FileReplace.h"

#include <algorithm>
#include <optional>

namespace AppLog
{
namespace
{
/** The log's last maxBytes, or nothing when they cannot be read. */
std::optional<juce::MemoryBlock> lastBytesOf (const juce::File& file, juce::int64 size, juce::int64 maxBytes)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || ! in.setPosition (size - maxBytes))
        return std::nullopt;

    juce::MemoryBlock tail ((size_t) maxBytes);
    const auto got = in.read (tail.getData(), (int) maxBytes);
    if (got < 0)
        return std::nullopt;
    tail.setSize ((size_t) got);
    return tail;
}
} // namespace

juce::String welcomeLine()
{
    return juce::String (dock::appName) + " " + dock::appVersion + " (" + dock::buildStamp() + ")";
}

juce::File logFileIn (const juce::File& dataFolder)
{
    return dataFolder.getChildFile (dock::dataNames::logs).getChildFile ("manager.log");
}

void trimAtStart (const juce::File& file)
{
    const auto size = file.getSize();
    if (size <= maxInitialSizeBytes)
        return;

    const auto tail = lastBytesOf (file, size, maxInitialSizeBytes);
    if (! tail)
        return;

    // juce::FileLogger's own trim gives up at a NUL byte, so a log whose end a crash left as zeros
    // would never be cut again; here a NUL is a byte like any other.
    const auto* begin = static_cast<const char*> (tail->getData());
    const auto* end = begin + tail->getSize();
    const auto* lineBreak = std::find_if (begin, end, [] (char c) { return c == '\r' || c == '\n'; });
    if (lineBreak != end)
        dock::replaceFileWithData (file, lineBreak, (size_t) (end - lineBreak));
}

std::unique_ptr<juce::FileLogger> open (const juce::File& dataFolder)
{
    const auto file = logFileIn (dataFolder);
    file.getParentDirectory().createDirectory();
    trimAtStart (file);

    // A negative limit: the logger itself trims nothing, it writes the header.
    return std::make_unique<juce::FileLogger> (file, welcomeLine(), -1);
}
} // namespace AppLog
