// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h), Linux back end.
#pragma once

#include <juce_events/juce_events.h>
#include "platform/WakeTimer.h"

#include <map>
#include <vector>

namespace juce8
{
/** Runs GLib's default main context on JUCE's message thread, which WebKitGTK and GTK need.

    The message thread holds the context for the pump's life, as GLib's own main loop does while it
    runs, so other threads that add sources to it also wake it. GLib's descriptors are watched by
    JUCE's own event loop (juce::LinuxEventLoop::registerFdCallback), and GLib's next timeout is a
    platform::WakeTimer watched the same way: the message thread sleeps in one poll until GLib has
    work, with no timer thread between. An idle page costs nothing. One pump serves every web view;
    it exists while any web view does. */
class GLibPump final : private juce::Timer
{
public:
    /** Held through juce::SharedResourcePointer, on the message thread: the pump lives while any
        web view does. */
    GLibPump();
    ~GLibPump() override;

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

    JUCE_DECLARE_NON_COPYABLE (GLibPump)
};
} // namespace juce8
