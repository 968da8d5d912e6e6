// Reference for the idle benchmark: a JUCE 7 window of the program's size with nothing in it, so
// the benchmark can tell JUCE's own idle cost on Linux from the program's.
#include "app/JuceGui.h"

namespace
{
class BareWindow : public juce::DocumentWindow
{
public:
    BareWindow()
        : juce::DocumentWindow ("Bare JUCE window", juce::Colour (0xFFE3E5E8), juce::DocumentWindow::closeButton, true)
    {
        setUsingNativeTitleBar (true);
        centreWithSize (560, 640);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

class BareWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Bare JUCE window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override { window = std::make_unique<BareWindow>(); }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<BareWindow> window;
};
} // namespace

START_JUCE_APPLICATION (BareWindowApp)
