#include "juce/thread_pool/ThreadPool.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

using juce8::ThreadPool;
using juce8::ThreadPoolOptions;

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

/** The names of this process's threads that are still alive, as the operating system lists them. */
juce::StringArray liveThreadNames()
{
    juce::StringArray names;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        names.add (task.getChildFile ("comm").loadFileAsString().trim());
    return names;
}

/** The /proc folder of this process's thread with that name, if there is one. */
std::optional<juce::File> threadFolder (const juce::String& threadName)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == threadName)
            return task;
    return std::nullopt;
}

/** A value of the named thread's status file ("State", "voluntary_ctxt_switches", ...). */
juce::String threadStatus (const juce::String& threadName, const juce::String& key)
{
    const auto folder = threadFolder (threadName);
    if (! folder)
        return {};

    juce::StringArray lines;
    lines.addLines (folder->getChildFile ("status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith (key + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}

TEST (Juce8ThreadPool, IdleThreadSleepsUntilWorkArrives)
{
    ThreadPool pool (oneThread ("idle-pool"));
    std::atomic<int> ran { 0 };
    pool.addJob ([&ran] { ++ran; });
    ASSERT_TRUE (waitFor ([&] { return ran == 1 && pool.getNumJobs() == 0
                                       && threadStatus ("idle-pool", "State").startsWith ("S"); }, 5000));

    // Over a window that would hold several of any periodic wake-up, the idle thread never runs:
    // it has not gone to sleep once more since.
    const auto before = threadStatus ("idle-pool", "voluntary_ctxt_switches");
    ASSERT_TRUE (before.isNotEmpty());
    juce::Thread::sleep (1500);
    EXPECT_EQ (threadStatus ("idle-pool", "voluntary_ctxt_switches"), before);

    // A job still wakes it at once.
    pool.addJob ([&ran] { ++ran; });
    EXPECT_TRUE (waitFor ([&] { return ran == 2; }, 5000));
}

// Slow by nature: the destructor's own waits (5 s for the job, 0.5 s for the thread) are the behaviour.
TEST (Juce8ThreadPool, JobOutlivingTheDestructorsWaitsFinishesAndItsThreadEnds)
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
    EXPECT_TRUE (liveThreadNames().contains ("straggler"));

    release.signal();
    EXPECT_TRUE (waitFor ([&] { return captureWatch.expired(); }, 5000));
    EXPECT_TRUE (finished.load());
    EXPECT_TRUE (waitFor ([] { return ! liveThreadNames().contains ("straggler"); }, 10000))
        << liveThreadNames().joinIntoString (", ").toStdString();
}

namespace
{
const char* const markerVariable = "PLUGDOCK_STRAGGLER_MARKER";
}

/** Tells a waiting job that JUCE's shutdown has begun: JUCE deletes it with the other
    juce::DeletedAtShutdown objects, newest first. */
struct ShutdownSignal : juce::DeletedAtShutdown
{
    explicit ShutdownSignal (std::shared_ptr<juce::WaitableEvent> e) : event (std::move (e)) {}
    ~ShutdownSignal() override { event->signal(); }
    std::shared_ptr<juce::WaitableEvent> event;
};

// Runs only as the child of the test below: its pool is destroyed while the job is still busy;
// once the process has begun to end, the job finishes its work and writes the marker.
TEST (Juce8ThreadPoolChild, DISABLED_ProcessEndsWhileAJobOutlivesItsPool)
{
    const auto markerPath = juce::SystemStats::getEnvironmentVariable (markerVariable, {});
    ASSERT_TRUE (juce::File::isAbsolutePath (markerPath));
    const juce::File marker (markerPath);

    juce::WaitableEvent started;
    auto shuttingDown = std::make_shared<juce::WaitableEvent>();
    {
        ThreadPool pool (oneThread ("straggler"));
        pool.addJob ([&started, shuttingDown, marker] {
            started.signal();
            shuttingDown->wait (-1);
            juce::Thread::sleep (300); // work still to do while the process ends
            marker.replaceWithText ("finished");
        });
        ASSERT_TRUE (started.wait (5000));
    }
    new ShutdownSignal (shuttingDown);
}

// A job that outlives its pool (a catalogue fetch hanging while the program closes) must end
// before the process does: JUCE's shutdown waits for its thread, so the job completes and the
// process exits cleanly instead of tearing down statics under a running thread.
TEST (Juce8ThreadPool, ProcessEndsOnlyAfterAJobThatOutlivedItsPool)
{
    testenv::TempFolder temp;
    const auto marker = temp / "job-finished";

    juce::ChildProcess child;
    // Without the leak check, which would hold the exit up for a second.
    ASSERT_TRUE (child.start (juce::StringArray { "env", "ASAN_OPTIONS=detect_leaks=0",
                                                  juce::String (markerVariable) + "=" + marker.getFullPathName(),
                                                  juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName(),
                                                  "--gtest_also_run_disabled_tests",
                                                  "--gtest_filter=Juce8ThreadPoolChild.DISABLED_ProcessEndsWhileAJobOutlivesItsPool" },
                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (120000)) << output;

    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("Sanitizer")) << output;
    EXPECT_EQ (marker.loadFileAsString(), "finished") << output;
}
