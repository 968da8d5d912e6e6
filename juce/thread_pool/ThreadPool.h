// Stands in for JUCE 8's juce::ThreadPool and juce::ThreadPoolOptions (juce_core), which Debian's
// JUCE 7.0.5 lacks: its pool takes no options and names every thread "Pool", where each of the
// services' workers is one thread with a name of its own ("vanto-registry", "vanto-uninstall").
// Only what the services use is here, as juce8::ThreadPool and juce8::ThreadPoolOptions; callers
// include services/JuceCore.h, which brings it in.
//
// To remove on a move to JUCE 8: delete this folder and its library in juce/CMakeLists.txt.
// services/JuceCore.h then makes juce8 another name for juce, so no caller changes.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace juce8
{
/** JUCE 8's pool options: how many threads, their name, stack size and priority. */
struct ThreadPoolOptions
{
    [[nodiscard]] ThreadPoolOptions withThreadName (juce::String newThreadName) const;
    [[nodiscard]] ThreadPoolOptions withNumberOfThreads (int newNumberOfThreads) const;

    juce::String threadName { "Pool" };
    int numberOfThreads { juce::SystemStats::getNumCpus() };
    size_t threadStackSizeBytes { 0 }; // the OS default, JUCE 8's Thread::osDefaultStackSize
    juce::Thread::Priority desiredThreadPriority { juce::Thread::Priority::normal };
};

/** A fixed set of named threads that run queued jobs, first queued first started.

    Behaves as JUCE's pool does, with one exception: a thread whose job is still running when
    the destructor's waits are over is not killed by force (on Linux that aborts the process,
    on Windows it can leave the heap locked). It is left to finish that one job and then ends;
    JUCE's shutdown (juce::DeletedAtShutdown::deleteAll) waits a few seconds more for it, and lets
    go of one that is still busy then, so that no job can keep the application from ending. A job
    that may outlive its pool must therefore own whatever it touches, and should end soon when its
    owner asks it to (the pool cannot interrupt a std::function).
    Idle threads sleep until a job or the tear-down wakes them. */
class ThreadPool
{
public:
    explicit ThreadPool (const ThreadPoolOptions& options);
    ThreadPool();
    ~ThreadPool();

    /** Queues a job; a free thread picks it up. */
    void addJob (std::function<void()> job);

    /** Drops every queued job that has not started (it never runs) and waits up to
        timeOutMilliseconds (-1: without limit) for running jobs to end. A std::function job
        cannot be stopped from outside, so interruptRunningJobs changes nothing for it (as in
        JUCE). Answers false when a running job was still busy at the time-out. */
    bool removeAllJobs (bool interruptRunningJobs, int timeOutMilliseconds);

    /** Jobs queued or running. */
    int getNumJobs() const noexcept;

    int getNumThreads() const noexcept;

private:
    struct Queue;
    class Worker;

    std::shared_ptr<Queue> queue;
    std::vector<std::unique_ptr<Worker>> workers;

    void stopThreads();

    JUCE_DECLARE_NON_COPYABLE (ThreadPool)
};
} // namespace juce8
