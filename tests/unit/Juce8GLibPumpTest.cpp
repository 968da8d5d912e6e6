// The web view's GLib pump on JUCE's message loop, without a web view: GLib's work has to run
// although nothing but GLib itself wakes the loop (no window, so no JUCE timers either).
#include "juce/web_browser/linux/GLibPump.h"
#include "tests/support/TestEnvironment.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct Ticks
{
    std::atomic<int> count { 0 };
    int wanted = 1;
};

gboolean countTick (gpointer data)
{
    auto& ticks = *static_cast<Ticks*> (data);
    return ++ticks.count < ticks.wanted ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

guint addIdle (Ticks& ticks)
{
    return g_idle_add (countTick, &ticks);
}

guint addTimeout (Ticks& ticks)
{
    return g_timeout_add (20, countTick, &ticks);
}

struct SourceCase
{
    const char* name;
    guint (*add) (Ticks&);
    int wanted;
};

const SourceCase sourceCases[] = {
    { "an idle source", addIdle, 1 },
    { "a timeout", addTimeout, 1 },
    { "a repeating timeout, five times", addTimeout, 5 },
};
} // namespace

TEST (Juce8GLibPump, SourcesAnotherThreadAddsWhileTheLoopSleepsAreDispatched)
{
    juce::SharedResourcePointer<juce8::GLibPump> pump;
    pump->iterate();

    for (const auto& source : sourceCases)
    {
        SCOPED_TRACE (source.name);
        Ticks ticks;
        ticks.wanted = source.wanted;
        guint id = 0;

        // Added from a worker, as WebKit's threads and GIO's do, while the message loop sleeps.
        std::thread ([&] { id = source.add (ticks); }).join();

        EXPECT_TRUE (testenv::pumpMessagesUntil ([&] { return ticks.count.load() >= source.wanted; }, 10000));
        EXPECT_EQ (ticks.count.load(), source.wanted); // a source that asks to stop is not run again

        if (ticks.count.load() < source.wanted)
            g_source_remove (id);
    }
}

TEST (Juce8GLibPump, ATimeoutAddedOnTheMessageThreadDuringGLibsWorkFires)
{
    juce::SharedResourcePointer<juce8::GLibPump> pump;
    Ticks ticks;

    // As WebKit's callbacks do: GLib work that schedules more GLib work for later.
    g_idle_add ([] (gpointer data) -> gboolean
                {
                    g_timeout_add (20, countTick, data);
                    return G_SOURCE_REMOVE;
                },
                &ticks);
    pump->iterate();

    EXPECT_TRUE (testenv::pumpMessagesUntil ([&] { return ticks.count.load() >= 1; }, 10000));
}
