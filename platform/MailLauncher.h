#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform
{
/** How long, in milliseconds, the Linux mail launcher waits for the opener's verdict before it
    takes a still-running opener as success. Nobody's thread waits for it: the verdict comes later. */
constexpr int mailOpenerVerdictMs = 1000;

/** Hands "mailto:" addresses to the system's mail program without holding the caller's thread, and
    reports for each whether the system took it.
    Windows: ShellExecuteW with no window, the default verb, the address as the file, an empty
    parameter string, no folder and SW_SHOWDEFAULT; taken when its answer, taken as an unsigned
    number, is above 32. The shell answers at once, so the verdict is reported inside open().
    Linux: the desktop's opener, xdg-email (xdg-open when xdg-email cannot be started), with the
    address as its only argument and no shell. Not taken when neither can be started (reported
    inside open()) or when the opener ends with a status other than 0 within the bound (reported
    when it ends); taken when it ends with 0, or when it still runs once the bound has passed
    (reported then; a mail program may stay in xdg-email's foreground). An opener still running is
    not waited for: it is reaped whenever it ends.
    open() and the destructor are called on one thread, the owner's. */
class MailLauncher
{
public:
    /** Called once per address with whether the system took it: inside open() when that is known
        at once, otherwise later on a thread of the launcher's own. */
    using Verdict = std::function<void (bool taken)>;

    /** verdictBoundMs: how long an opener may run before it counts as taken (Linux only). */
    explicit MailLauncher (int verdictBoundMs = mailOpenerVerdictMs);

    /** Returns without waiting for any opener or bound: verdicts still pending are never reported,
        a verdict being reported is waited for, and openers still running are reaped when they end. */
    ~MailLauncher();

    MailLauncher (const MailLauncher&) = delete;
    MailLauncher& operator= (const MailLauncher&) = delete;

    /** Starts handing the address over and returns; the verdict goes to onVerdict. */
    void open (const std::string& mailtoAddress, Verdict onVerdict);

private:
    struct Pending;
    std::unique_ptr<Pending> pending;
};
} // namespace platform
