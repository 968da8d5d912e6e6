#include "juce/thread_pool/ThreadPool.h"

#include <juce_events/juce_events.h> // DeletedAtShutdown

#include <algorithm>
#include <deque>

namespace juce8
{
namespace
{
    constexpr int destructorJobWaitMs = 5000;
    constexpr int destructorThreadStopMs = 500;
    constexpr int finishedPollMs = 20;
    constexpr int stragglerWaitMs = 5000; // for all of them together, at the end of the application
} // namespace

ThreadPoolOptions ThreadPoolOptions::withThreadName (juce::String newThreadName) const
{
    auto copy = *this;
    copy.threadName = std::move (newThreadName);
    return copy;
}

ThreadPoolOptions ThreadPoolOptions::withNumberOfThreads (int newNumberOfThreads) const
{
    auto copy = *this;
    copy.numberOfThreads = newNumberOfThreads;
    return copy;
}

//==============================================================================
/** The jobs, shared by the pool and its threads, so that a thread left running after the pool
    has gone still has a queue to look at. */
struct ThreadPool::Queue
{
    juce::CriticalSection lock;
    std::deque<std::function<void()>> pending;
    std::vector<juce::uint64> running;
    juce::uint64 lastJobId = 0;
    juce::WaitableEvent jobFinished;

    /** Runs the first pending job on the calling thread; false when there was none. */
    bool runNextJob()
    {
        std::function<void()> job;
        juce::uint64 id = 0;
        {
            const juce::ScopedLock sl (lock);
            if (pending.empty())
                return false;

            job = std::move (pending.front());
            pending.pop_front();
            id = ++lastJobId;
            running.push_back (id);
        }

        try
        {
            job();
        }
        catch (...)
        {
            jassertfalse; // jobs must not throw
        }

        job = nullptr; // what the job holds is released on its own thread, before it counts as ended

        {
            const juce::ScopedLock sl (lock);
            running.erase (std::remove (running.begin(), running.end(), id), running.end());
        }
        jobFinished.signal();
        return true;
    }

    bool isRunning (juce::uint64 id) const
    {
        const juce::ScopedLock sl (lock);
        return std::find (running.begin(), running.end(), id) != running.end();
    }
};

//==============================================================================
class ThreadPool::Worker : public juce::Thread
{
public:
    Worker (std::shared_ptr<Queue> jobs, const juce::String& name, size_t stackSize)
        : juce::Thread (name, stackSize), queue (std::move (jobs))
    {
    }

    ~Worker() override { stopThread (-1); }

    void run() override
    {
        // Sleeps until addJob or the pool's tear-down wakes it: nothing runs while there is no work.
        while (! threadShouldExit())
            if (! queue->runNextJob())
                wait (-1);
    }

private:
    std::shared_ptr<Queue> queue;
};

//==============================================================================
/** Pool threads that were still inside a job when their pool was destroyed. The process should
    not end under a running thread (its job would meet freed statics, or die half done), so JUCE's
    shutdown deletes this keeper, which gives them stragglerWaitMs together to end; ones that
    ended earlier are reclaimed whenever another arrives. A job that ignores every stop request
    must not hold the application open either: a thread still running after that wait is let go
    (its object is never deleted, since deleting a running juce::Thread waits for it) and ends
    with the process. */
class Stragglers : private juce::DeletedAtShutdown
{
public:
    ~Stragglers() override
    {
        std::vector<std::unique_ptr<juce::Thread>> last;
        {
            const juce::ScopedLock sl (lock);
            last.swap (threads);
        }

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) stragglerWaitMs;
        for (auto& thread : last)
        {
            const auto now = juce::Time::getMillisecondCounter();
            const auto left = now < deadline ? (int) (deadline - now) : 0;
            if (! thread->waitForThreadToExit (left))
            {
                DBG ("A pool thread is still inside its job at shutdown: left to the process's end");
                (void) thread.release(); // deliberately never deleted: see the class comment
            }
        }

        clearSingletonInstance();
    }

    void adopt (std::unique_ptr<juce::Thread> straggler)
    {
        const juce::ScopedLock sl (lock);
        threads.erase (std::remove_if (threads.begin(), threads.end(), [] (auto& t) { return ! t->isThreadRunning(); }),
                       threads.end());
        threads.push_back (std::move (straggler));
    }

    JUCE_DECLARE_SINGLETON (Stragglers, false)

private:
    juce::CriticalSection lock;
    std::vector<std::unique_ptr<juce::Thread>> threads;
};

JUCE_IMPLEMENT_SINGLETON (Stragglers)

//==============================================================================
ThreadPool::ThreadPool (const ThreadPoolOptions& options)
    : queue (std::make_shared<Queue>())
{
    for (int i = juce::jmax (1, options.numberOfThreads); --i >= 0;)
        workers.push_back (std::make_unique<Worker> (queue, options.threadName, options.threadStackSizeBytes));

    for (auto& worker : workers)
        worker->startThread (options.desiredThreadPriority);
}

ThreadPool::ThreadPool() : ThreadPool (ThreadPoolOptions {})
{
}

ThreadPool::~ThreadPool()
{
    removeAllJobs (true, destructorJobWaitMs);
    stopThreads();
}

void ThreadPool::addJob (std::function<void()> job)
{
    {
        const juce::ScopedLock sl (queue->lock);
        queue->pending.push_back (std::move (job));
    }

    for (auto& worker : workers)
        worker->notify();
}

bool ThreadPool::removeAllJobs (bool /*interruptRunningJobs*/, int timeOutMilliseconds)
{
    std::deque<std::function<void()>> dropped;
    std::vector<juce::uint64> toWaitFor;
    {
        const juce::ScopedLock sl (queue->lock);
        dropped.swap (queue->pending);
        toWaitFor = queue->running;
    }
    dropped.clear(); // outside the lock: a job's captures may do anything when destroyed

    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        toWaitFor.erase (std::remove_if (toWaitFor.begin(), toWaitFor.end(),
                                         [this] (auto id) { return ! queue->isRunning (id); }),
                         toWaitFor.end());

        if (toWaitFor.empty())
            return true;

        if (timeOutMilliseconds >= 0
            && juce::Time::getMillisecondCounter() >= start + (juce::uint32) timeOutMilliseconds)
            return false;

        queue->jobFinished.wait (finishedPollMs);
    }
}

int ThreadPool::getNumJobs() const noexcept
{
    const juce::ScopedLock sl (queue->lock);
    return (int) (queue->pending.size() + queue->running.size());
}

int ThreadPool::getNumThreads() const noexcept
{
    return (int) workers.size();
}

void ThreadPool::stopThreads()
{
    for (auto& worker : workers)
    {
        worker->signalThreadShouldExit();
        worker->notify();
    }

    for (auto& worker : workers)
    {
        if (worker->waitForThreadToExit (destructorThreadStopMs))
            continue;

        // Still inside a job: it ends on its own once the job returns, and JUCE's shutdown waits for it.
        Stragglers::getInstance()->adopt (std::move (worker));
    }

    workers.clear();
}
} // namespace juce8
