// Part of the JUCE 8 web-view stand-in (see WebBrowserComponent8.h).
#pragma once

#include "app/JuceGui.h"
#include "platform/WakeTimer.h"

#include <map>
#include <vector>

/** Runs GLib's default main context on JUCE's message thread, which WebKitGTK and GTK need.

    The message thread holds the context for the pump's life, as GLib's own main loop does while it
    runs, so other threads that add sources to it also wake it. GLib's descriptors are watched by
    JUCE's own event loop (juce::LinuxEventLoop::registerFdCallback), and GLib's next timeout is a
    platform::WakeTimer watched the same way: the message thread sleeps in one poll until GLib has
    work, with no timer thread between. An idle page costs nothing. One pump serves every web view;
    it exists while any web view does. */
class WebBrowserComponent8GLibPump final : private juce::Timer
{
public:
    /** Held through juce::SharedResourcePointer, on the message thread: the pump lives while any
        web view does. */
    WebBrowserComponent8GLibPump();
    ~WebBrowserComponent8GLibPump() override;

    /** Runs everything GLib has ready now, then watches its descriptors and its next timeout. */
    void iterate();

private:
    void timerCallback() override;

    void watchDescriptors (const std::map<int, short>& wanted);
    void scheduleTimeout (int timeoutMs);
    void stopWatching();

    platform::WakeTimer wakeTimer; // when the system has none, a juce::Timer stands in
    bool ownsContext = false;
    bool wakeTimerArmed = false;
    std::map<int, short> watched;

    JUCE_DECLARE_NON_COPYABLE (WebBrowserComponent8GLibPump)
};
