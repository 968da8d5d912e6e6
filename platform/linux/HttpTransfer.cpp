/*
 * Fetches one address over HTTP or HTTPS with libcurl, following redirects by hand so that each
 * hop's target can be checked before it is requested. get resets the single easy handle for each
 * hop and runs it inside the private multi handle, checking the stop flag, the overall deadline
 * and the stall limit between waits. The header and body callbacks record each hop's state in
 * shared Impl fields. A final response's status and length reach the receiver once its headers
 * end, and its body is streamed to the receiver, while redirect bodies are dropped. stop may be
 * called from another thread and wakes the wait at once.
 */
#include "platform/HttpTransfer.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace platform
{
namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr long receiveBufferBytes = 512 * 1024; // fewer, larger writes for big downloads

    void initialiseCurlOnce()
    {
        static std::once_flag once;
        // curl_global_init must not run concurrently, so every Impl constructor goes through this
        // once flag; no matching curl_global_cleanup is made here.
        std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
    }

    int millisecondsSince (Clock::time_point then)
    {
        // Elapsed milliseconds on the monotonic clock, narrowed to int for comparison with the
        // option limits.
        return (int) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - then).count();
    }

    /** The scheme and host of an absolute address, as libcurl's own parser reads them. */
    bool schemeAndHost (const std::string& address, std::string& scheme, std::string& host)
    {
        auto* url = curl_url();
        if (url == nullptr)
            return false;

        char* part = nullptr;
        // Each step runs only when the one before succeeded; a failed host read can still leave
        // scheme set, but the false result makes get refuse the redirect anyway.
        bool ok = curl_url_set (url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK;
        if (ok && (ok = curl_url_get (url, CURLUPART_SCHEME, &part, 0) == CURLUE_OK))
        {
            scheme = part;
            curl_free (part);
        }
        if (ok && (ok = curl_url_get (url, CURLUPART_HOST, &part, 0) == CURLUE_OK))
        {
            host = part;
            curl_free (part);
        }
        curl_url_cleanup (url);
        return ok;
    }
} // namespace

/** One easy handle driven through a multi handle of its own, so that the calling thread waits in
    curl_multi_poll, which a stop from another thread wakes (curl_multi_wakeup), and looks at its
    limits between any two waits. Both handles live as long as the object: live connections and
    TLS sessions carry over from one request to the next. */
struct HttpTransfer::Impl
{
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    // Set by stop from any thread and read by limitReached on the transfer's thread, hence atomic.
    std::atomic<bool> stopRequested { false };

    // The hop under way, as the callbacks see it.
    HttpReceiver* receiver = nullptr;
    // The hop's final response code, 0 until a response of 200 or more has ended its headers.
    int status = 0;
    bool sawLocation = false;
    bool headersDone = false;
    bool isRedirect = false;
    bool receiverRefused = false;
    // Body bytes handed to the receiver over all hops of one get; redirect bodies are not counted.
    std::int64_t received = 0;
    // Moved forward by every header or body callback; the stall limit is measured from it.
    Clock::time_point lastActivity;

    Impl()
    {
        initialiseCurlOnce();
        easy = curl_easy_init();
        multi = curl_multi_init();
    }

    ~Impl()
    {
        if (multi != nullptr)
            curl_multi_cleanup (multi);
        if (easy != nullptr)
            curl_easy_cleanup (easy);
    }

    // Called once per header line, status lines included, with the line's bytes unterminated;
    // returning anything but size * count would make libcurl abort the transfer.
    static size_t onHeader (char* text, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<Impl*> (user);
        const std::string line (text, size * count);
        self.lastActivity = Clock::now();

        if (line.rfind ("HTTP/", 0) == 0)
        {
            // A new response (after a 1xx one, or the next hop's): its headers start over.
            self.sawLocation = false;
            self.headersDone = false;
        }
        else if (line.size() > 9 && curl_strnequal (line.c_str(), "location:", 9))
        {
            // Only noted here; the target itself is read later through CURLINFO_REDIRECT_URL.
            self.sawLocation = true;
        }
        else if (line == "\r\n" || line == "\n")
        {
            long code = 0;
            curl_easy_getinfo (self.easy, CURLINFO_RESPONSE_CODE, &code);
            // The empty line ends a header block, and a 1xx interim response such as 100 Continue
            // ends with one too, so only codes of 200 and up count as the hop's real response.
            if (code >= 200)
            {
                self.status = (int) code;
                self.headersDone = true;
                // A 3xx without a Location header is treated as final: a 304 with no Location
                // reaches the receiver as responseStarted (304, length).
                self.isRedirect = code >= 300 && code < 400 && self.sawLocation;
                if (! self.isRedirect)
                {
                    curl_off_t length = -1;
                    // libcurl gives -1 when the response announces no length.
                    curl_easy_getinfo (self.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                    self.receiver->responseStarted ((int) code, length);
                }
            }
        }
        return size * count;
    }

    static size_t onBody (char* data, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<Impl*> (user);
        const auto bytes = size * count;
        self.lastActivity = Clock::now();

        // Dropped bytes are still reported as consumed, so the redirect's transfer ends normally.
        if (self.isRedirect)
            return bytes; // a redirect's own body is of no interest

        if (! self.receiver->bodyData (data, bytes))
        {
            // Recorded so runHop can tell the receiver's refusal from a network failure, since
            // both end in a libcurl error.
            self.receiverRefused = true;
            return 0; // libcurl ends the transfer with a write error
        }
        self.received += (std::int64_t) bytes;
        return bytes;
    }

    void prepareHop (const std::string& address, bool firstHop, const HttpTransferOptions& options)
    {
        curl_easy_reset (easy); // keeps live connections and the TLS session cache
        curl_easy_setopt (easy, CURLOPT_URL, address.c_str());
        // Only the first request may be plain http; libcurl itself refuses any later hop that is
        // not https.
        curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, firstHop ? "http,https" : "https");
        curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L); // every hop is checked here
        // Keeps libcurl from using signals, which matters when transfers run off the main thread.
        curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (easy, CURLOPT_BUFFERSIZE, receiveBufferBytes);
        // A connect timeout of zero or less leaves libcurl's default in place.
        if (options.connectTimeoutMs > 0)
            curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) options.connectTimeoutMs);
        curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt (easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl_easy_setopt (easy, CURLOPT_WRITEDATA, this);

        // Per-hop state starts over; received is left alone so it sums across hops.
        status = 0;
        sawLocation = headersDone = isRedirect = receiverRefused = false;
    }

    /** Why the transfer should end now, if it should. */
    bool limitReached (const HttpTransferOptions& options, Clock::time_point started, HttpOutcome& why)
    {
        // Checked in this order, so a stop wins over a passed deadline and a deadline over a stall
        // when several hold at once.
        if (stopRequested.load() || receiver->shouldStop())
            why = HttpOutcome::stopped;
        else if (options.deadlineMs > 0 && millisecondsSince (started) >= options.deadlineMs)
            why = HttpOutcome::deadlinePassed;
        else if (options.stallLimitMs > 0 && millisecondsSince (lastActivity) >= options.stallLimitMs)
            why = HttpOutcome::stalled;
        else
            return false;
        return true;
    }

    /** Runs one hop to its end; false with the outcome set when the transfer is over. */
    bool runHop (const HttpTransferOptions& options, Clock::time_point started, HttpOutcome& outcome)
    {
        // The easy handle sits in the multi handle only for this hop and is removed afterwards, so
        // prepareHop always resets a detached handle.
        curl_multi_add_handle (multi, easy);
        CURLcode code = CURLE_OK;
        bool done = false, limited = false;

        while (! done)
        {
            // Limits are checked before every perform, so a stop, deadline or stall ends the hop
            // within about one poll interval.
            if (limitReached (options, started, outcome))
            {
                limited = true;
                break;
            }

            int running = 0;
            if (curl_multi_perform (multi, &running) != CURLM_OK)
            {
                // A multi-handle failure has no CURLcode of its own; a non-OK code is chosen so
                // the outcome falls to the flags below.
                code = CURLE_FAILED_INIT;
                break;
            }

            int queued = 0;
            // Drains every queued message; CURLMSG_DONE carries the easy handle's final result.
            while (auto* message = curl_multi_info_read (multi, &queued))
                if (message->msg == CURLMSG_DONE)
                {
                    code = message->data.result;
                    done = true;
                }

            // curl_multi_poll returns on socket activity, after pollIntervalMs, or as soon as stop
            // calls curl_multi_wakeup.
            if (! done)
                curl_multi_poll (multi, nullptr, 0, pollIntervalMs, nullptr);
        }

        curl_multi_remove_handle (multi, easy); // breaks off a transfer still running
        if (limited)
            return false;

        // A finished hop is complete both for a final response and for a redirect; only a redirect
        // returns true, asking get to follow it.
        if (code == CURLE_OK)
        {
            outcome = HttpOutcome::complete;
            return isRedirect;
        }

        // The flags tell failures apart: the receiver refused data, the connection broke after a
        // final response's headers, or no final response arrived.
        if (receiverRefused)
            outcome = HttpOutcome::receiverFailed;
        else if (headersDone)
            outcome = HttpOutcome::broken;
        else
            outcome = HttpOutcome::notConnected;
        return false;
    }

    // Every hop shares one start time, so the deadline covers the whole chain of redirects rather
    // than each hop.
    HttpResult get (const std::string& address, const HttpTransferOptions& options, HttpReceiver& bodyReceiver)
    {
        HttpResult result;
        // Without both handles nothing is tried and the default-constructed result is returned.
        if (easy == nullptr || multi == nullptr)
            return result;

        receiver = &bodyReceiver;
        received = 0;
        const auto started = Clock::now();
        // Until the first callback fires, stall time counts from the start.
        lastActivity = started;
        std::string current = address;

        for (int hop = 0;; ++hop)
        {
            prepareHop (current, hop == 0, options);
            HttpOutcome outcome = HttpOutcome::notConnected;
            const bool redirected = runHop (options, started, outcome);
            result.status = status;
            result.received = received;

            if (! redirected)
            {
                result.outcome = outcome;
                // announced is filled only for a final response whose headers ended; otherwise it
                // keeps its default.
                if (headersDone && ! isRedirect)
                {
                    curl_off_t length = -1;
                    curl_easy_getinfo (easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                    result.announced = length;
                }
                return result;
            }

            char* next = nullptr;
            std::string scheme, host;
            // The target libcurl would have followed, resolved against the current address; the
            // string belongs to the easy handle and is copied into current before the next reset.
            curl_easy_getinfo (easy, CURLINFO_REDIRECT_URL, &next);
            // A target that cannot be parsed, or that isAllowedRedirect rejects under
            // options.onlyHost, ends the transfer before any request goes to it.
            if (next == nullptr || ! schemeAndHost (next, scheme, host)
                || ! isAllowedRedirect (scheme, host, options.onlyHost))
            {
                result.outcome = HttpOutcome::redirectRefused;
                return result;
            }
            // With maxRedirects 2, redirects on hops 0 and 1 are followed and one on hop 2 ends as
            // tooManyRedirects; with 0, none is followed.
            if (hop >= options.maxRedirects)
            {
                result.outcome = HttpOutcome::tooManyRedirects;
                return result;
            }
            current = next;
        }
    }
};

HttpTransfer::HttpTransfer() : impl (std::make_unique<Impl>()) {}

HttpTransfer::~HttpTransfer() = default;

HttpResult HttpTransfer::get (const std::string& address, const HttpTransferOptions& options, HttpReceiver& receiver)
{
    return impl->get (address, options, receiver);
}

void HttpTransfer::stop()
{
    // The flag is set before the wakeup, so the woken loop's limitReached sees it.
    impl->stopRequested = true;
    if (impl->multi != nullptr)
        curl_multi_wakeup (impl->multi);
}
} // namespace platform
