#pragma once

#include <cstdint>

namespace platform
{
/** A one-shot timer that an event loop waits on as it waits on any other handle: the handle becomes
    ready when the timer is due and stays ready until the timer is armed again or disarmed. A loop
    that already sleeps on handles can so wake at a deadline without a timer thread.
    Linux: timerfd_create (CLOCK_MONOTONIC, non-blocking, close-on-exec), timerfd_settime; the handle
    is the descriptor. Windows: a manual-reset waitable timer (CreateWaitableTimerW, SetWaitableTimer,
    CancelWaitableTimer); the handle is its HANDLE. */
class WakeTimer
{
public:
    WakeTimer();
    ~WakeTimer();

    WakeTimer (const WakeTimer&) = delete;
    WakeTimer& operator= (const WakeTimer&) = delete;

    /** False when the system gave no timer (out of descriptors or handles); nothing else works then. */
    bool isValid() const;

    /** What to wait on: the descriptor (Linux) or the timer's HANDLE (Windows). */
    std::intptr_t handle() const;

    /** Due `milliseconds` from now (0: ready at once); replaces any earlier deadline and clears a
        readiness left from it. */
    void armAfter (int milliseconds);

    /** Not due, and not ready. */
    void disarm();

private:
    std::intptr_t native;
};
} // namespace platform
