#include "platform/HttpTransfer.h"

#include "platform/windows/WideText.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace platform
{
namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr DWORD readBufferBytes = 256 * 1024;
    constexpr int winInetMarginMs = 2000; // WinINet's own time-outs only back up the watcher's
    constexpr int abandonWaitMs = 1000;   // for a helper whose handles were closed under it

    std::int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now().time_since_epoch()).count();
    }

    struct AddressParts
    {
        INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
        std::wstring host;
        INTERNET_PORT port = 0;
        std::wstring pathAndQuery;
    };

    bool crack (const std::wstring& address, AddressParts& parts)
    {
        std::vector<wchar_t> host (INTERNET_MAX_HOST_NAME_LENGTH + 1), path (INTERNET_MAX_PATH_LENGTH + 1),
            extra (INTERNET_MAX_PATH_LENGTH + 1);
        URL_COMPONENTSW components {};
        components.dwStructSize = sizeof (components);
        components.lpszHostName = host.data();
        components.dwHostNameLength = (DWORD) host.size();
        components.lpszUrlPath = path.data();
        components.dwUrlPathLength = (DWORD) path.size();
        components.lpszExtraInfo = extra.data();
        components.dwExtraInfoLength = (DWORD) extra.size();

        if (! InternetCrackUrlW (address.c_str(), 0, 0, &components))
            return false;

        parts.scheme = components.nScheme;
        parts.host.assign (components.lpszHostName, components.dwHostNameLength);
        parts.port = components.nPort;
        parts.pathAndQuery.assign (components.lpszUrlPath, components.dwUrlPathLength);
        parts.pathAndQuery.append (components.lpszExtraInfo, components.dwExtraInfoLength);
        if (parts.pathAndQuery.empty())
            parts.pathAndQuery = L"/";
        return ! parts.host.empty();
    }

    std::wstring queryText (HINTERNET request, DWORD what)
    {
        std::vector<wchar_t> buffer (2048);
        DWORD size = (DWORD) (buffer.size() * sizeof (wchar_t));
        if (! HttpQueryInfoW (request, what, buffer.data(), &size, nullptr))
        {
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
                return {};
            buffer.resize (size / sizeof (wchar_t) + 1);
            if (! HttpQueryInfoW (request, what, buffer.data(), &size, nullptr))
                return {};
        }
        return std::wstring (buffer.data(), size / sizeof (wchar_t));
    }

    void setTimeout (HINTERNET handle, DWORD option, int ms)
    {
        DWORD value = ms > 0 ? (DWORD) ms : 0xFFFFFFFF;
        InternetSetOptionW (handle, option, &value, sizeof (value));
    }
} // namespace

/** One GET on a helper thread. WinINet's calls block, so the calling thread watches the limits,
    the receiver's stop request and stop(), and ends a blocking call by closing the internet
    handles under it (how WinINet cancels a synchronous operation). Where closing does not end the
    call at once (Wine's WinINet), the caller does not wait for it: the helper owns this record
    together with the caller, is marked abandoned, and from then on touches neither the receiver
    nor anything else of the caller's; it ends whenever its call returns. */
namespace
{
struct Fetch
{
    Fetch (const HttpTransferOptions& o, HttpReceiver& r) : options (o), receiver (&r) {}

    ~Fetch()
    {
        closeHandles();
        if (done != nullptr)
            CloseHandle (done);
    }

    const HttpTransferOptions options;
    HANDLE done = CreateEventW (nullptr, TRUE, FALSE, nullptr);

    std::mutex lock; // guards everything below
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    bool abandoned = false;
    HttpReceiver* receiver;
    HttpResult found;
    std::int64_t lastActivityMs = nowMs();
    bool responseSeen = false;

    // The connection time-out of the hop under way, watched by the caller: WinINet's own option
    // does not bound a TLS handshake that never ends under every WinINet. Set from WinINet's
    // status callback, which may run while the lock is held by a closing call: atomics only.
    std::atomic<std::int64_t> hopStartedMs { nowMs() };
    std::atomic<bool> hopConnected { false };

    static void CALLBACK onStatus (HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD)
    {
        if (status == INTERNET_STATUS_REQUEST_SENT && context != 0)
            reinterpret_cast<Fetch*> (context)->hopConnected = true;
    }

    bool connectTimedOut (std::int64_t now) const
    {
        return options.connectTimeoutMs > 0 && ! hopConnected.load()
            && now - hopStartedMs.load() >= options.connectTimeoutMs;
    }

    void closeHandles()
    {
        for (auto* handle : { request, connection, session })
            if (handle != nullptr)
                InternetCloseHandle (handle);
        request = connection = session = nullptr;
    }

    void closeHop()
    {
        const std::lock_guard<std::mutex> sl (lock);
        for (auto* handle : { request, connection })
            if (handle != nullptr)
                InternetCloseHandle (handle);
        request = connection = nullptr;
    }

    void noteActivity()
    {
        const std::lock_guard<std::mutex> sl (lock);
        lastActivityMs = nowMs();
    }

    /** Opens one hop's request and sends it; nothing when no response came. */
    HINTERNET sendHop (const AddressParts& parts)
    {
        DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD
                    | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI
                    | INTERNET_FLAG_KEEP_CONNECTION;
        if (parts.scheme == INTERNET_SCHEME_HTTPS)
            flags |= INTERNET_FLAG_SECURE;

        HINTERNET hopSession = nullptr;
        {
            const std::lock_guard<std::mutex> sl (lock);
            if (abandoned)
                return nullptr;
            hopSession = session;
        }
        hopConnected = false;
        hopStartedMs = nowMs();

        auto* newConnection = InternetConnectW (hopSession, parts.host.c_str(), parts.port, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET newRequest = nullptr;
        if (newConnection != nullptr)
            newRequest = HttpOpenRequestW (newConnection, L"GET", parts.pathAndQuery.c_str(), nullptr, nullptr, nullptr,
                                           flags, reinterpret_cast<DWORD_PTR> (this));
        {
            const std::lock_guard<std::mutex> sl (lock);
            connection = newConnection;
            request = newRequest;
            if (abandoned || newRequest == nullptr)
                return nullptr;
        }

        const bool sent = HttpSendRequestW (newRequest, nullptr, 0, nullptr, 0);
        hopConnected = true; // answered or failed: the connection time-out no longer applies
        return sent ? newRequest : nullptr;
    }

    /** Hands bytes to the receiver unless the caller has gone; false to stop reading. */
    bool deliver (const char* data, DWORD size, HttpOutcome& outcome)
    {
        const std::lock_guard<std::mutex> sl (lock);
        if (abandoned)
            return false;
        lastActivityMs = nowMs();
        if (! receiver->bodyData (data, size))
        {
            outcome = HttpOutcome::receiverFailed;
            return false;
        }
        found.received += size;
        return true;
    }

    /** The body of the final response, into the receiver. */
    HttpOutcome readBody (HINTERNET from, std::int64_t announced)
    {
        std::vector<char> buffer (readBufferBytes);
        for (;;)
        {
            // InternetReadFile waits until the whole buffer is filled (Wine's does): ask what has
            // arrived first, so that bytes reach the receiver as they come and a stall after them
            // is told from one before them.
            DWORD available = 0;
            if (! InternetQueryDataAvailable (from, &available, 0, 0))
                return HttpOutcome::broken;

            DWORD got = 0;
            const auto wanted = available == 0 ? (DWORD) 1 : std::min (available, (DWORD) buffer.size());
            if (! InternetReadFile (from, buffer.data(), wanted, &got))
                return HttpOutcome::broken;

            HttpOutcome outcome = HttpOutcome::broken;
            if (got == 0)
            {
                const std::lock_guard<std::mutex> sl (lock);
                return announced >= 0 && found.received < announced ? HttpOutcome::broken : HttpOutcome::complete;
            }
            if (! deliver (buffer.data(), got, outcome))
                return outcome;
        }
    }

    void setOutcome (HttpOutcome outcome)
    {
        const std::lock_guard<std::mutex> sl (lock);
        found.outcome = outcome;
    }

    /** The helper thread's whole work: every hop, then the body. */
    void run (std::wstring address)
    {
        for (int hop = 0;; ++hop)
        {
            AddressParts parts;
            const bool webAddress = crack (address, parts)
                                 && (parts.scheme == INTERNET_SCHEME_HTTPS || (hop == 0 && parts.scheme == INTERNET_SCHEME_HTTP));
            HINTERNET current = webAddress ? sendHop (parts) : nullptr;
            if (current == nullptr)
                return setOutcome (HttpOutcome::notConnected);

            noteActivity();
            const int status = _wtoi (queryText (current, HTTP_QUERY_STATUS_CODE).c_str());
            const auto location = queryText (current, HTTP_QUERY_LOCATION);
            {
                const std::lock_guard<std::mutex> sl (lock);
                found.status = status;
            }

            if (status >= 300 && status < 400 && ! location.empty())
            {
                std::vector<wchar_t> combined (INTERNET_MAX_URL_LENGTH + 1);
                DWORD length = (DWORD) combined.size();
                AddressParts next;
                if (! InternetCombineUrlW (address.c_str(), location.c_str(), combined.data(), &length, ICU_NO_ENCODE)
                    || ! crack (std::wstring (combined.data(), length), next)
                    || ! isAllowedRedirect (next.scheme == INTERNET_SCHEME_HTTPS ? "https" : "other",
                                           windows::toUtf8 (next.host), options.onlyHost))
                    return setOutcome (HttpOutcome::redirectRefused);
                if (hop >= options.maxRedirects)
                    return setOutcome (HttpOutcome::tooManyRedirects);

                address.assign (combined.data(), length);
                closeHop();
                continue;
            }

            const auto lengthText = queryText (current, HTTP_QUERY_CONTENT_LENGTH);
            const std::int64_t announced = lengthText.empty() ? -1 : _wcstoi64 (lengthText.c_str(), nullptr, 10);
            {
                const std::lock_guard<std::mutex> sl (lock);
                if (abandoned)
                    return;
                found.announced = announced;
                responseSeen = true;
                receiver->responseStarted (status, announced);
            }
            return setOutcome (readBody (current, announced));
        }
    }

    /** Why the caller should stop waiting now, if it should. */
    bool limitReached (std::int64_t startedMs, const std::atomic<bool>& stopRequested, HttpOutcome& why)
    {
        std::int64_t lastActivity = 0;
        {
            const std::lock_guard<std::mutex> sl (lock);
            lastActivity = lastActivityMs;
        }
        const auto now = nowMs();
        if (stopRequested.load() || receiver->shouldStop())
            why = HttpOutcome::stopped;
        else if (options.deadlineMs > 0 && now - startedMs >= options.deadlineMs)
            why = HttpOutcome::deadlinePassed;
        else if (connectTimedOut (now))
            why = HttpOutcome::notConnected;
        else if (options.stallLimitMs > 0 && now - lastActivity >= options.stallLimitMs)
            why = HttpOutcome::stalled;
        else
            return false;
        return true;
    }

    /** Ends the helper's work for the caller: no more receiver calls once this returns. */
    HttpResult abandon (HttpOutcome why)
    {
        const std::lock_guard<std::mutex> sl (lock);
        abandoned = true;
        closeHandles(); // ends whatever call the helper is blocked in
        auto result = found;
        result.outcome = why;
        return result;
    }
};

} // namespace

struct HttpTransfer::Impl
{
    std::atomic<bool> stopRequested { false };
    HANDLE wake = CreateEventW (nullptr, FALSE, FALSE, nullptr);

    ~Impl()
    {
        if (wake != nullptr)
            CloseHandle (wake);
    }

    HttpResult get (const std::string& address, const HttpTransferOptions& options, HttpReceiver& receiver)
    {
        auto fetch = std::make_shared<Fetch> (options, receiver);
        const auto startedMs = nowMs();

        fetch->session = InternetOpenW (L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (fetch->session == nullptr || fetch->done == nullptr || wake == nullptr)
            return {};
        InternetSetStatusCallbackW (fetch->session, &Fetch::onStatus);
        setTimeout (fetch->session, INTERNET_OPTION_CONNECT_TIMEOUT, options.connectTimeoutMs);
        const int silence = options.stallLimitMs > 0 ? options.stallLimitMs + winInetMarginMs : 0;
        setTimeout (fetch->session, INTERNET_OPTION_SEND_TIMEOUT, silence);
        setTimeout (fetch->session, INTERNET_OPTION_RECEIVE_TIMEOUT, silence);

        std::thread helper ([fetch, wide = windows::toWide (address)] {
            fetch->run (wide);
            SetEvent (fetch->done);
        });

        const HANDLE events[] = { fetch->done, wake };
        HttpOutcome why = HttpOutcome::complete;
        while (WaitForSingleObject (fetch->done, 0) != WAIT_OBJECT_0)
        {
            if (fetch->limitReached (startedMs, stopRequested, why))
            {
                auto result = fetch->abandon (why);
                // On Windows the closed handles end the helper's call at once; should it go on
                // blocking, it is left to end by itself (it owns what it touches).
                if (WaitForSingleObject (fetch->done, (DWORD) abandonWaitMs) == WAIT_OBJECT_0)
                    helper.join();
                else
                    helper.detach();
                return result;
            }
            WaitForMultipleObjects (2, events, FALSE, (DWORD) pollIntervalMs);
        }

        helper.join();
        const std::lock_guard<std::mutex> sl (fetch->lock);
        auto result = fetch->found;
        if (result.outcome == HttpOutcome::broken && ! fetch->responseSeen)
            result.outcome = HttpOutcome::notConnected;
        return result;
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
    impl->stopRequested = true;
    if (impl->wake != nullptr)
        SetEvent (impl->wake);
}
} // namespace platform
