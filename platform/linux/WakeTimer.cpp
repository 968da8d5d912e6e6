#include "platform/WakeTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

namespace platform
{
namespace
{
    constexpr std::intptr_t noTimer = -1;

    // timerfd_settime resets the count of expirations, so setting a deadline also clears readiness.
    void setDeadline (std::intptr_t fd, long long nanoseconds)
    {
        itimerspec spec {};
        spec.it_value.tv_sec = (time_t) (nanoseconds / 1000000000LL);
        spec.it_value.tv_nsec = (long) (nanoseconds % 1000000000LL);
        ::timerfd_settime ((int) fd, 0, &spec, nullptr);
    }
} // namespace

WakeTimer::WakeTimer()
    : native (::timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
}

WakeTimer::~WakeTimer()
{
    if (isValid())
        ::close ((int) native);
}

bool WakeTimer::isValid() const
{
    return native != noTimer;
}

std::intptr_t WakeTimer::handle() const
{
    return native;
}

void WakeTimer::armAfter (int milliseconds)
{
    if (! isValid())
        return;

    // A zero value would disarm the timer: "at once" is one nanosecond away.
    setDeadline (native, milliseconds > 0 ? milliseconds * 1000000LL : 1);
}

void WakeTimer::disarm()
{
    if (isValid())
        setDeadline (native, 0);
}
} // namespace platform
