// The timer an event loop waits on like a descriptor (the web view's GLib pump sleeps on one).
#include "platform/WakeTimer.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <poll.h>
#endif

namespace
{
// Waits at most `milliseconds` for the timer's handle to become ready, as an event loop would.
bool readyWithin (const platform::WakeTimer& timer, int milliseconds)
{
#if defined(_WIN32)
    return ::WaitForSingleObject (reinterpret_cast<HANDLE> (timer.handle()), (DWORD) milliseconds) == WAIT_OBJECT_0;
#else
    pollfd record { (int) timer.handle(), POLLIN, 0 };
    return ::poll (&record, 1, milliseconds) == 1 && (record.revents & POLLIN) != 0;
#endif
}

constexpr int longWaitMs = 30000;
} // namespace

TEST (WakeTimer, IsReadyWhenDueAndStaysReadyUntilArmedAgainOrDisarmed)
{
    platform::WakeTimer timer;
    ASSERT_TRUE (timer.isValid());
    EXPECT_FALSE (readyWithin (timer, 0)); // new: not armed

    timer.armAfter (0);
    EXPECT_TRUE (readyWithin (timer, longWaitMs));
    EXPECT_TRUE (readyWithin (timer, 0)); // a fired timer stays ready for the next look

    timer.disarm();
    EXPECT_FALSE (readyWithin (timer, 0));

    timer.armAfter (20);
    EXPECT_TRUE (readyWithin (timer, longWaitMs));

    timer.armAfter (longWaitMs); // a new deadline clears the readiness of the last one
    EXPECT_FALSE (readyWithin (timer, 0));
}
