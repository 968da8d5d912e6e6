#include "services/Juce8ThreadPool.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using dock::juce8::ThreadPool;
using dock::juce8::ThreadPoolOptions;

namespace
{
ThreadPoolOptions oneThread (const juce::String& name)
{
    return ThreadPoolOptions {}.withNumberOfThreads (1).withThreadName (name);
}

/** The calling thread's name as the operating system knows it (what debuggers and ps show). */
juce::String osThreadName()
{
    return juce::File ("/proc/thread-self/comm").loadFileAsString().trim();
}

/** Records what jobs did, from any thread. */
struct Journal
{
    void add (const juce::String& entry)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        entries.add (entry);
    }

    juce::StringArray get() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return entries;
    }

    mutable std::mutex mutex;
    juce::StringArray entries;
};

bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::Thread::sleep (2);
    }
    return true;
}
} // namespace

TEST (Juce8ThreadPool, OptionsKeepJuceDefaultsAndBuildCopies)
{
    const ThreadPoolOptions defaults;
    EXPECT_EQ (defaults.threadName, "Pool");
    EXPECT_EQ (defaults.numberOfThreads, juce::SystemStats::getNumCpus());
    EXPECT_EQ (defaults.threadStackSizeBytes, (size_t) 0);
    EXPECT_EQ (defaults.desiredThreadPriority, juce::Thread::Priority::normal);

    const auto options = defaults.withThreadName ("vanto-registry").withNumberOfThreads (1);
    EXPECT_EQ (options.threadName, "vanto-registry");
    EXPECT_EQ (options.numberOfThreads, 1);
    EXPECT_EQ (defaults.threadName, "Pool");
}

TEST (Juce8ThreadPool, ThreadCarriesTheGivenName)
{
    for (auto name : { "vanto-registry", "vanto-uninstall" })
    {
        Journal journal;
        {
            ThreadPool pool (oneThread (name));
            EXPECT_EQ (pool.getNumThreads(), 1);
            pool.addJob ([&journal] {
                journal.add (juce::Thread::getCurrentThread()->getThreadName());
                journal.add (osThreadName());
            });
            ASSERT_TRUE (waitFor ([&] { return journal.get().size() == 2; }, 5000));
        }
        EXPECT_EQ (journal.get(), juce::StringArray ({ name, name }));
    }
}

TEST (Juce8ThreadPool, JobsRunOneAtATimeInTheOrderQueued)
{
    Journal journal;
    std::atomic<int> busy { 0 }, mostAtOnce { 0 };
    ThreadPool pool (oneThread ("order"));

    for (int i = 0; i < 20; ++i)
        pool.addJob ([&, i] {
            mostAtOnce = juce::jmax (mostAtOnce.load(), ++busy);
            juce::Thread::sleep (1);
            journal.add (juce::String (i));
            --busy;
        });

    ASSERT_TRUE (waitFor ([&] { return journal.get().size() == 20; }, 10000));
    juce::StringArray expected;
    for (int i = 0; i < 20; ++i)
        expected.add (juce::String (i));
    EXPECT_EQ (journal.get(), expected);
    EXPECT_EQ (mostAtOnce.load(), 1);
}

TEST (Juce8ThreadPool, RemoveAllJobsDropsQueuedJobsAndWaitsForTheRunningOne)
{
    Journal journal;
    juce::WaitableEvent release, started;
    auto queuedCapture = std::make_shared<int> (0);
    std::weak_ptr<int> queuedWatch = queuedCapture;

    ThreadPool pool (oneThread ("remove"));
    pool.addJob ([&] { started.signal(); release.wait (-1); journal.add ("first"); });
    pool.addJob ([&journal, queuedCapture] { journal.add ("second"); });
    pool.addJob ([&journal] { journal.add ("third"); });
    queuedCapture.reset();
    ASSERT_TRUE (started.wait (5000));
    EXPECT_EQ (pool.getNumJobs(), 3);

    // The running job ignores the interrupt and is still busy when the time-out ends.
    EXPECT_FALSE (pool.removeAllJobs (true, 50));
    EXPECT_EQ (pool.getNumJobs(), 1);
    EXPECT_TRUE (queuedWatch.expired()); // dropped jobs are destroyed at once, never run

    release.signal();
    EXPECT_TRUE (pool.removeAllJobs (true, 5000));
    EXPECT_EQ (pool.getNumJobs(), 0);
    EXPECT_EQ (journal.get(), juce::StringArray ({ "first" }));

    // The pool still works afterwards.
    pool.addJob ([&journal] { journal.add ("later"); });
    EXPECT_TRUE (waitFor ([&] { return journal.get().size() == 2; }, 5000));
}

TEST (Juce8ThreadPool, DestructorWaitsForTheRunningJobAndDropsTheRest)
{
    Journal journal;
    juce::WaitableEvent started;
    {
        ThreadPool pool (oneThread ("teardown"));
        pool.addJob ([&] { started.signal(); juce::Thread::sleep (300); journal.add ("running"); });
        pool.addJob ([&journal] { journal.add ("queued"); });
        ASSERT_TRUE (started.wait (5000));
    }
    EXPECT_EQ (journal.get(), juce::StringArray ({ "running" }));
}

// Slow by nature: the destructor's own waits (5 s for the job, 0.5 s for the thread) are the behaviour.
TEST (Juce8ThreadPool, JobOutlivingTheDestructorsWaitsFinishesAndIsReclaimed)
{
    juce::WaitableEvent started, release;
    std::atomic<bool> finished { false };
    auto capture = std::make_shared<int> (0);
    std::weak_ptr<int> captureWatch = capture;

    const auto before = juce::Time::getMillisecondCounterHiRes();
    {
        ThreadPool pool (oneThread ("straggler"));
        pool.addJob ([&, capture] { started.signal(); release.wait (-1); finished = true; });
        capture.reset();
        ASSERT_TRUE (started.wait (5000));
    }
    const auto destructorMs = juce::Time::getMillisecondCounterHiRes() - before;

    EXPECT_GE (destructorMs, 5000.0);
    EXPECT_LT (destructorMs, 8000.0);
    EXPECT_FALSE (finished.load());
    EXPECT_FALSE (captureWatch.expired()); // the job still owns what it holds

    release.signal();
    EXPECT_TRUE (waitFor ([&] { return captureWatch.expired(); }, 5000));
    EXPECT_TRUE (finished.load());
}
