// platform/Platform.h is the table of contents of the platform layer: every header beside it is
// listed there, so a new operation cannot be added without showing up in the table.
#include "platform/Platform.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (PlatformTable, ListsEveryHeaderOfThePlatformLayer)
{
    const auto folder = juce::File (PLUGDOCK_SOURCE_DIR).getChildFile ("platform");
    const auto table = folder.getChildFile ("Platform.h").loadFileAsString();
    const auto headers = folder.findChildFiles (juce::File::findFiles, false, "*.h");

    ASSERT_GT (headers.size(), 1);
    for (const auto& header : headers)
    {
        const auto name = header.getFileName();
        if (name != "Platform.h")
        {
            EXPECT_TRUE (table.contains ("#include \"platform/" + name + "\"")) << name;
        }
    }
}
