// Part of the JUCE 8 web-view stand-in (see WebBrowserComponent8.h).
#pragma once

#include "app/JuceGui.h"

#include <map>
#include <vector>

/** Runs GLib's default main context on JUCE's message thread, which WebKitGTK and GTK need.

    No polling: GLib's file descriptors are watched by JUCE's own event loop
    (juce::LinuxEventLoop::registerFdCallback) and GLib's timeouts share one juce::Timer, re-armed
    only when GLib's next timeout changes, so an idle page costs nothing. One pump serves every web view; it exists while any web view does. */
class WebBrowserComponent8GLibPump final : private juce::Timer,
                                           private juce::AsyncUpdater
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
    void handleAsyncUpdate() override;

    void watchDescriptors (const std::map<int, short>& wanted);
    void scheduleTimeout (int timeoutMs);
    void stopWatching();

    std::map<int, short> watched;

    JUCE_DECLARE_NON_COPYABLE (WebBrowserComponent8GLibPump)
};
