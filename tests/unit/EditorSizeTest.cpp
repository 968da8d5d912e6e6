// "setEditorSize" with whatever the page sends: each side is held inside int before the clamp, so
// no value converts out of range, and the window's content area takes the clamped size.
#include "app/NativeFunctions.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
/** The content area of the window once every message posted so far has run. */
juce::Rectangle<int> contentAreaAfterPostedMessages (juce::DocumentWindow& window)
{
    bool marker = false;
    juce::MessageManager::callAsync ([&] { marker = true; });
    EXPECT_TRUE (testenv::pumpMessagesUntil ([&] { return marker; }, 30000));
    return window.getContentComponentBorder().subtractedFrom (window.getLocalBounds());
}
} // namespace

TEST (EditorSize, HostileSizesAreClampedBeforeAnyConversion)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        juce::var width, height;
        int expectedWidth, expectedHeight;
    };
    const Row rows[] = {
        { 1e300, -1e300, 2400, 320 },
        { -1e300, 1e300, 320, 2400 },
        { inf, -inf, 2400, 320 },
        { nan, 1e20, 320, 2400 },
        { (juce::int64) 1 << 40, -((juce::int64) 1 << 40), 2400, 320 },
        { "99999999999999999999", "-2147483648", 2400, 320 },
        { "1e300", " 700px", 320, 700 },
        { 2147483648.0, -2147483649.0, 2400, 320 },
        { 640.9, "wide", 640, 320 },
    };

    juce::DocumentWindow window ("size", juce::Colours::black, juce::DocumentWindow::minimiseButton, false);
    window.setBounds (10, 20, 500, 500);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.width.toString() + " x " + row.height.toString());
        EXPECT_EQ (NativeFunctions::setEditorSizeNative (&window, { row.width, row.height }), juce::var (true));
        const auto area = contentAreaAfterPostedMessages (window);
        EXPECT_EQ (area.getWidth(), row.expectedWidth);
        EXPECT_EQ (area.getHeight(), row.expectedHeight);
        EXPECT_EQ (window.getPosition(), juce::Point<int> (10, 20));
    }
}
