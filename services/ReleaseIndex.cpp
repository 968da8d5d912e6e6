/*
 * Keeps the current catalogue and refreshes it on a single worker thread. refresh queues a job
 * that runs fetchRegistry: it fetches the catalogue and each product's release index, swaps them
 * into the snapshot under the lock, refreshes the mascot and banner files, removes stale banners,
 * writes the cache file, and then posts the result through deliver. When no catalogue can be
 * fetched or parsed, fallBack keeps a snapshot already held or loads the cache file. The client
 * and its queued jobs co-own Shared. Each job checks the retired flag between steps, so it stops
 * soon after the client's destructor starts.
 */
#include "services/ReleaseIndex.h"

#include "services/DataDirectory.h"
#include "services/HttpFetch.h"
#include "services/Notices.h"
#include "services/RegistryCache.h"

#include <atomic>

namespace dock
{
/** What the client and its jobs share; lives as long as the longer of the two. */
struct ReleaseIndex::Shared
{
    explicit Shared (DownloadHost downloadHost) : host (std::move (downloadHost)) {}

    const DownloadHost host;

    juce::CriticalSection lock; // guards snapshot and nothing else
    CatalogSnapshot snapshot;

    // Set once, when the client is being destroyed. Posting a result happens under
    // deliveryLock so that nothing is posted after the client has gone.
    std::atomic<bool> retired { false };
    juce::CriticalSection deliveryLock;

    bool isRetired() const { return retired.load(); }

    // Taking deliveryLock makes retire wait for any deliver that is between its retired check and
    // callAsync; once retire returns, no new result can be posted.
    void retire()
    {
        const juce::ScopedLock sl (deliveryLock);
        retired = true;
    }
};

namespace
{
    const char* const mascotImageSuffix = ".svg";
    const char* const mascotModuleSuffix = ".mjs";
    const char* const bannerSuffix = ".svg";

    // The time recorded as the snapshot's fetchedAt and stored again in the cache file.
    juce::String fetchedAtNow()
    {
        return juce::Time::getCurrentTime().toISO8601 (true);
    }

    juce::File stemFile (const juce::File& folder, const juce::String& stem, const char* suffix)
    {
        return folder.getChildFile (stem + suffix);
    }

    // Milliseconds since the last write, scaled to seconds; a file dated in the future gives a
    // negative age and so counts as young.
    double ageInSeconds (const juce::File& file)
    {
        return (double) (juce::Time::currentTimeMillis() - file.getLastModificationTime().toMilliseconds()) * 0.001;
    }
} // namespace

//==============================================================================
juce::String catalogAddress (const DownloadHost& host)
{
    return host.httpsBase() + requests::catalogPath;
}

std::optional<juce::String> releaseIndexAddress (const DownloadHost& host, const juce::String& productId)
{
    // Ids that are not safe file stems get no address, and fetchReleaseIndexes skips those
    // products.
    if (! isSafeFileStem (productId))
        return std::nullopt;

    // The id is escaped as path text rather than as a query parameter.
    return host.httpsBase() + requests::releaseIndexPathPrefix + juce::URL::addEscapeChars (productId, false)
         + requests::releaseIndexPathSuffix;
}

//==============================================================================
namespace
{
    /** The limits of a document request (the catalogue, a release index), ended by retirement. */
    TextRequest documentRequest (const DownloadHost& host, const std::atomic<bool>& retired)
    {
        // The retired flag goes along with the request so that httpGetText can end it once the
        // client retires.
        return { host.timeouts.documentMs, host.timeouts.documentDeadlineMs, requests::documentMaxBytes, &retired };
    }

    TextRequest assetRequest (const DownloadHost& host, int maxBytes, const std::atomic<bool>& retired)
    {
        return { host.timeouts.assetMs, host.timeouts.assetDeadlineMs, maxBytes, &retired };
    }

    // Each index is parsed into its product in place. An empty response leaves that product as the
    // catalogue described it, and the other products are still tried.
    void fetchReleaseIndexes (platform::HttpTransfer& transfer, const DownloadHost& host, CatalogSnapshot& snapshot,
                              const std::atomic<bool>& retired)
    {
        for (auto& product : snapshot.products)
        {
            if (retired.load())
                return;

            const auto address = releaseIndexAddress (host, product.id);
            if (! address.has_value())
                continue;

            const auto text = httpGetText (transfer, *address, documentRequest (host, retired));
            if (text.isNotEmpty())
                parseReleaseIndex (text, product);
        }
    }

    void refreshMascots (platform::HttpTransfer& transfer, const CatalogSnapshot& snapshot, const DownloadHost& host,
                         const std::atomic<bool>& retired)
    {
        const auto request = assetRequest (host, requests::mascotMaxBytes, retired);
        const auto folder = getMascotsDirectory();

        for (const auto& product : snapshot.products)
        {
            // The id names files here: an id that is no plain file name gets none.
            if (! isSafeFileStem (product.id))
                continue;

            // Retirement is checked before each of the two downloads per product, so no new
            // download starts after the client retires.
            if (retired.load())
                return;
            downloadAsset (transfer, product.mascot, stemFile (folder, product.id, mascotImageSuffix), request);

            if (retired.load())
                return;
            downloadAsset (transfer, product.mascotModule, stemFile (folder, product.id, mascotModuleSuffix), request);
        }
    }

    /** Brings every notice's banner up to date; false when stopped half-way. */
    bool refreshBanners (platform::HttpTransfer& transfer, const CatalogSnapshot& snapshot, juce::StringArray& bannerNames,
                         const DownloadHost& host, const std::atomic<bool>& retired)
    {
        const auto request = assetRequest (host, requests::bannerMaxBytes, retired);
        const auto folder = getBannersDirectory();

        for (const auto& notice : snapshot.notices)
        {
            if (! isSafeFileStem (notice.id))
                continue;

            const auto file = stemFile (folder, notice.id, bannerSuffix);
            // The name is recorded before the age check, so a banner kept because it is young is
            // also spared by purgeBanners.
            bannerNames.add (file.getFileName());

            // With bannerMaxAgeSeconds at 21600, a banner written 3 hours (10800 s) ago is kept;
            // one written 7 hours (25200 s) ago is fetched again.
            if (file.existsAsFile() && ageInSeconds (file) < catalogTiming::bannerMaxAgeSeconds)
                continue;

            // Returning false makes fetchRegistry skip purgeBanners, because bannerNames would
            // lack the notices not reached yet and their banners would be deleted.
            if (retired.load())
                return false;
            downloadAsset (transfer, notice.image, file, request);
        }
        return true;
    }

    // Deletes only the ".svg" files lying directly in the banners folder whose names are not
    // listed, such as banners of notices no longer in the catalogue.
    void purgeBanners (const juce::StringArray& bannerNames)
    {
        for (const auto& file : getBannersDirectory().findChildFiles (juce::File::findFiles, false, juce::String ("*") + bannerSuffix))
            if (! bannerNames.contains (file.getFileName()))
                file.deleteFile();
    }
} // namespace

//==============================================================================
ReleaseIndex::ReleaseIndex (DownloadHost host)
    : shared (std::make_shared<Shared> (std::move (host))),
      pool (std::make_unique<juce8::ThreadPool> (juce8::ThreadPoolOptions {}
                                                     .withNumberOfThreads (1)
                                                     .withThreadName (catalogTiming::threadName)))
{
}

ReleaseIndex::~ReleaseIndex()
{
    // Retiring first lets a running job see the flag at its next check and stop. removeAllJobs
    // then drops queued jobs and waits up to destructionWaitMs for the running one.
    shared->retire();
    pool->removeAllJobs (true, catalogTiming::destructionWaitMs);
    pool.reset();
}

void ReleaseIndex::refresh (Callback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (callback != nullptr);

    // The job captures the shared state, not this, so Shared outlives the client when the job
    // does. A job that returns nothing posts nothing.
    pool->addJob ([state = shared, callback = std::move (callback)] {
        if (auto result = fetchRegistry (*state))
            deliver (state, callback, *result);
    });
}

CatalogSnapshot ReleaseIndex::getSnapshot() const
{
    const juce::ScopedLock sl (shared->lock);
    // The copy is taken under the lock, so a caller never sees a snapshot that swapSnapshot has
    // only half replaced.
    return shared->snapshot;
}

bool ReleaseIndex::loadRegistryCache()
{
    return loadRegistryCache (*shared);
}

std::optional<ReleaseIndex::Result> ReleaseIndex::fetchRegistry (Shared& state)
{
    const auto& retired = state.retired;

    // One transfer for the whole refresh: its requests share connections and TLS sessions, and
    // each of them ends at once when the client retires.
    platform::HttpTransfer transfer;
    const auto catalogText = httpGetText (transfer, catalogAddress (state.host), documentRequest (state.host, retired));
    // Checked before any fallback, so a retiring client neither reads the cache file nor posts a
    // result.
    if (retired.load())
        return std::nullopt;

    CatalogSnapshot fresh;
    if (catalogText.isEmpty() || ! parseCatalog (catalogText, fresh))
        return fallBack (state);

    fetchReleaseIndexes (transfer, state.host, fresh, retired);
    if (retired.load())
        return std::nullopt;

    fresh.fetchedAt = fetchedAtNow();
    // The new catalogue becomes visible to getSnapshot before the asset downloads, while the
    // callback only hears of it once they are done.
    swapSnapshot (state, fresh);

    refreshMascots (transfer, fresh, state.host, retired);

    juce::StringArray bannerNames;
    // The flag is checked again after a complete banner pass, because the last download may have
    // run while the client retired; in that case nothing is purged or written.
    if (! refreshBanners (transfer, fresh, bannerNames, state.host, retired) || retired.load())
        return std::nullopt;

    purgeBanners (bannerNames);
    // catalogText, not fresh, is written, so the release indexes fetched above are not cached. A
    // failed write still reports the refresh as updated.
    writeRegistryCache (getRegistryCacheFile(), fresh.fetchedAt, catalogText);

    return Result { true, false, catalogTexts::updated };
}

ReleaseIndex::Result ReleaseIndex::fallBack (Shared& state)
{
    // A snapshot already held, from an earlier fetch or the cache, is kept rather than reread.
    // With no network and no cache file the result is {false, false, unavailable}; with a readable
    // cache file it is {true, true, offline}.
    bool ready = false;
    {
        const juce::ScopedLock sl (state.lock);
        ready = ! state.snapshot.products.empty();
    }

    if (! ready)
        ready = loadRegistryCache (state);

    return { ready, ready, ready ? catalogTexts::offline : catalogTexts::unavailable };
}

// fresh is taken by value. fetchRegistry passes its snapshot as an lvalue, so that snapshot is
// copied and stays whole for the mascot and banner steps that follow.
void ReleaseIndex::swapSnapshot (Shared& state, CatalogSnapshot fresh)
{
    const juce::ScopedLock sl (state.lock);
    state.snapshot.products = std::move (fresh.products);
    state.snapshot.notices = std::move (fresh.notices);
    state.snapshot.manager = std::move (fresh.manager);
    state.snapshot.fetchedAt = std::move (fresh.fetchedAt);
}

bool ReleaseIndex::loadRegistryCache (Shared& state)
{
    CatalogSnapshot fresh;
    if (! readRegistryCache (getRegistryCacheFile(), fresh))
        return false;

    swapSnapshot (state, std::move (fresh));
    return true;
}

void ReleaseIndex::deliver (const std::shared_ptr<Shared>& state, const Callback& callback, const Result& result)
{
    // An empty callback posts nothing.
    if (callback == nullptr)
        return;

    // The lock is held across the retired check and callAsync, pairing with retire so that a post
    // cannot slip in after retirement.
    const juce::ScopedLock sl (state->deliveryLock);
    if (state->isRetired())
        return;

    // Fails (and drops the result) when the application is already quitting.
    juce::MessageManager::callAsync ([state, callback, result] {
        // Checked again on the message thread, because the client may be destroyed between posting
        // and running.
        if (! state->isRetired())
            callback (result);
    });
}
} // namespace dock
