// Part of the JUCE 8 web-view stand-in (WebBrowserComponent.h), Linux back end.
#include "juce/web_browser/linux/GLibPump.h"

#include <glib.h>
#include <poll.h>

namespace juce8
{
namespace
{
// Bounds one pass so a flood of GLib work cannot starve JUCE's own messages; the rest runs next pass.
constexpr int maxDispatchesPerPass = 64;

// GLib may report descriptors in several records; JUCE wants each descriptor once.
std::map<int, short> descriptorsOf (const std::vector<GPollFD>& records, int count)
{
    std::map<int, short> result;

    for (int i = 0; i < count; ++i)
        result[records[(size_t) i].fd] |= static_cast<short> (records[(size_t) i].events);

    return result;
}
} // namespace

GLibPump::GLibPump()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Should another thread already run the default context, it does not need us.
    ownsContext = g_main_context_acquire (g_main_context_default()) != FALSE;

    if (ownsContext && wakeTimer.isValid())
        juce::LinuxEventLoop::registerFdCallback ((int) wakeTimer.handle(), [this] (int) { iterate(); }, POLLIN);
}

GLibPump::~GLibPump()
{
    JUCE_ASSERT_MESSAGE_THREAD

    stopTimer();
    stopWatching();

    if (ownsContext && wakeTimer.isValid())
        juce::LinuxEventLoop::unregisterFdCallback ((int) wakeTimer.handle());

    if (ownsContext)
        g_main_context_release (g_main_context_default());
}

void GLibPump::iterate()
{
    if (! ownsContext)
        return;

    auto* context = g_main_context_default();

    std::vector<GPollFD> records (16);
    int count = 0;
    int timeoutMs = -1;
    bool moreWork = false;

    for (int pass = 0;; ++pass)
    {
        gint priority = 0;
        g_main_context_prepare (context, &priority);

        while ((count = g_main_context_query (context, priority, &timeoutMs, records.data(), (gint) records.size()))
               > (int) records.size())
            records.resize ((size_t) count);

        // A zero wait: only what is ready now. JUCE's loop does the waiting.
        g_poll (records.data(), (guint) count, 0);

        if (! g_main_context_check (context, priority, records.data(), count))
            break;

        g_main_context_dispatch (context);

        if (pass + 1 >= maxDispatchesPerPass)
        {
            moreWork = true;
            break;
        }
    }

    watchDescriptors (descriptorsOf (records, count));
    scheduleTimeout (moreWork ? 0 : timeoutMs);
}

void GLibPump::timerCallback()
{
    iterate();
}

void GLibPump::watchDescriptors (const std::map<int, short>& wanted)
{
    for (auto it = watched.begin(); it != watched.end();)
    {
        const auto still = wanted.find (it->first);

        if (still != wanted.end() && still->second == it->second)
        {
            ++it;
            continue;
        }

        juce::LinuxEventLoop::unregisterFdCallback (it->first);
        it = watched.erase (it);
    }

    for (const auto& [fd, events] : wanted)
    {
        if (watched.count (fd) != 0)
            continue;

        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { iterate(); }, events);
        watched.emplace (fd, events);
    }
}

void GLibPump::scheduleTimeout (int timeoutMs)
{
    if (! wakeTimer.isValid())
    {
        // Restarted only when the interval changes: a firing a little early costs one empty pass.
        if (timeoutMs < 0)
            stopTimer();
        else if (! isTimerRunning() || getTimerInterval() != juce::jmax (1, timeoutMs))
            startTimer (juce::jmax (1, timeoutMs));
        return;
    }

    // Arming or disarming also clears a readiness the timer had, so a pass that woke on it ends it.
    if (timeoutMs >= 0)
        wakeTimer.armAfter (timeoutMs);
    else if (wakeTimerArmed)
        wakeTimer.disarm();

    wakeTimerArmed = timeoutMs >= 0;
}

void GLibPump::stopWatching()
{
    for (const auto& entry : watched)
        juce::LinuxEventLoop::unregisterFdCallback (entry.first);

    watched.clear();
}
} // namespace juce8
