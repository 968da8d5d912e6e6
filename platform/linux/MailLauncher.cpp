#include "platform/MailLauncher.h"

#include "platform/linux/ChildProcess.h"

#include <atomic>
#include <list>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform
{
/** The openers still within their bound, each watched by a thread of its own. A thread ends when
    its opener ends, the bound passes or the launcher goes; the launcher's end wakes them all at once
    through one event descriptor that then stays readable (without one, the system being out of
    descriptors, the end waits for the bounds). */
struct MailLauncher::Pending
{
    struct Watch
    {
        std::thread thread;
        std::atomic<bool> finished { false };
    };

    explicit Pending (int bound) : boundMs (bound) {}

    ~Pending()
    {
        stopping = true;
        if (stop >= 0)
            eventfd_write (stop, 1);

        for (auto& watch : watches)
            if (watch.thread.joinable())
                watch.thread.join();

        if (stop >= 0)
            close (stop);
    }

    void watch (pid_t child, Verdict onVerdict)
    {
        joinFinished();

        auto& watch = watches.emplace_back();
        watch.thread = std::thread ([this, child, done = &watch.finished, onVerdict = std::move (onVerdict)]
        {
            // Still running once the bound has passed: it took the address.
            const auto status = linux_child::exitStatusWithin (child, boundMs, stop);

            if (! stopping)
                onVerdict (! status || *status == 0);

            *done = true;
        });
    }

    void joinFinished()
    {
        for (auto it = watches.begin(); it != watches.end();)
        {
            if (! it->finished)
            {
                ++it;
                continue;
            }

            if (it->thread.joinable())
                it->thread.join();

            it = watches.erase (it);
        }
    }

    const int boundMs;
    const int stop = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<bool> stopping { false };
    std::list<Watch> watches; // only open() and the destructor touch the list, on the owner's thread
};

MailLauncher::MailLauncher (int verdictBoundMs)
    : pending (std::make_unique<Pending> (verdictBoundMs))
{
}

MailLauncher::~MailLauncher() = default;

void MailLauncher::open (const std::string& mailtoAddress, Verdict onVerdict)
{
    auto child = linux_child::startWithArgument ("xdg-email", mailtoAddress);

    if (! child)
        child = linux_child::startWithArgument ("xdg-open", mailtoAddress);

    if (! child)
    {
        onVerdict (false);
        return;
    }

    pending->watch (*child, std::move (onVerdict));
}
} // namespace platform
