#pragma once

#include "app/JuceGui.h"

/** The program's only top-level window. */
class ManagerWindow : public juce::DocumentWindow
{
public:
    ManagerWindow();
    ~ManagerWindow() override;

    void closeButtonPressed() override;

    static constexpr int contentWidth = 560;
    static constexpr int contentHeight = 640;
    static constexpr juce::uint32 backgroundArgb = 0xFFE3E5E8;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManagerWindow)
};
