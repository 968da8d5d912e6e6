// The catalogue client: the current catalogue under a lock, the refresh job on its own worker
// thread, the cache file "registry-cache.json", and the mascot and banner caches.
#pragma once

#include "services/Catalog.h"
#include "services/DataDirectory.h"
#include "services/DownloadHost.h"
#include "services/JuceCore.h"

#include <functional>
#include <memory>
#include <optional>

namespace dock
{
/** The user-facing texts of a refresh's outcome. */
namespace catalogTexts
{
    inline const char* const updated = "Catalog updated";
    inline const char* const offline = "Offline - showing last known state";
    inline const char* const unavailable = "Catalog unavailable";
} // namespace catalogTexts

/** Timing of the catalogue client. */
namespace catalogTiming
{
    inline const char* const threadName = "vanto-registry";
    constexpr int bannerMaxAgeSeconds = 21600; // a younger banner file is not fetched again
    constexpr int destructionWaitMs = 5000;    // for a running refresh, when the client goes
} // namespace catalogTiming

/** Holds the current catalogue and refreshes it from the download host on one worker thread.

    Lifetime: a refresh job owns the client's shared state (lock, snapshot, host) together with
    the client, never the client itself. When the client is destroyed it is marked retired first:
    from then on a job makes no further request, writes no file, swaps nothing and posts no
    result, and a result already posted is dropped on the message thread instead of calling its
    callback. So a job that outlives the destructor's waits touches only what it co-owns. */
class ReleaseIndex
{
public:
    struct Result
    {
        bool ok = false;      // a catalogue is available
        bool offline = false; // the catalogue shown is the last known one, not a fresh fetch
        juce::String message;
    };

    using Callback = std::function<void (Result)>;

    /** Starts the worker thread; the snapshot is empty. Tests pass a local host. */
    explicit ReleaseIndex (DownloadHost host = compiledInDownloadHost());

    /** Drops queued refreshes (their callbacks are never called) and waits for a running one
        (see the class comment for what it may still do). */
    ~ReleaseIndex();

    /** Queues one refresh and returns at once; called on the message thread. The callback (not
        empty) is called once, on the message thread, in queue order, unless the client is
        destroyed first. */
    void refresh (Callback callback);

    /** A full copy of the current catalogue. */
    CatalogSnapshot getSnapshot() const;

    /** Replaces the snapshot with the cache file's catalogue (products without releases);
        false, changing nothing, when the file is missing or unusable. */
    bool loadRegistryCache();

private:
    struct Shared;

    std::shared_ptr<Shared> shared;
    std::unique_ptr<juce8::ThreadPool> pool;

    static std::optional<Result> fetchRegistry (Shared& state);
    static Result fallBack (Shared& state);
    static void swapSnapshot (Shared& state, CatalogSnapshot fresh);
    static bool loadRegistryCache (Shared& state);
    static void deliver (const std::shared_ptr<Shared>& state, const Callback& callback, const Result& result);

    JUCE_DECLARE_NON_COPYABLE (ReleaseIndex)
};

/** The catalogue's address on a host. */
juce::String catalogAddress (const DownloadHost& host);

/** A product's release-index address on a host, the id percent-encoded; nothing for an id that
    is not a safe file stem (isSafeFileStem). */
std::optional<juce::String> releaseIndexAddress (const DownloadHost& host, const juce::String& productId);
} // namespace dock
