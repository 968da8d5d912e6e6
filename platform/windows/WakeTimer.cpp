#include "platform/WakeTimer.h"

#include <windows.h>

namespace platform
{
namespace
{
    HANDLE timerOf (std::intptr_t native)
    {
        return reinterpret_cast<HANDLE> (native);
    }

    // Setting a manual-reset timer makes it non-signalled until the new due time.
    void setDueIn (std::intptr_t native, long long hundredsOfNanoseconds)
    {
        LARGE_INTEGER due {};
        due.QuadPart = -hundredsOfNanoseconds; // negative: relative to now
        ::SetWaitableTimer (timerOf (native), &due, 0, nullptr, nullptr, FALSE);
    }
} // namespace

WakeTimer::WakeTimer()
    : native (reinterpret_cast<std::intptr_t> (::CreateWaitableTimerW (nullptr, TRUE, nullptr)))
{
}

WakeTimer::~WakeTimer()
{
    if (isValid())
        ::CloseHandle (timerOf (native));
}

bool WakeTimer::isValid() const
{
    return native != 0;
}

std::intptr_t WakeTimer::handle() const
{
    return native;
}

void WakeTimer::armAfter (int milliseconds)
{
    if (isValid())
        setDueIn (native, milliseconds > 0 ? milliseconds * 10000LL : 1);
}

void WakeTimer::disarm()
{
    if (! isValid())
        return;

    // Cancelling leaves a signalled timer signalled: set it first, which clears that, then cancel.
    setDueIn (native, 1000000000LL);
    ::CancelWaitableTimer (timerOf (native));
}
} // namespace platform
