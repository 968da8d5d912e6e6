#include "platform/HttpTransfer.h"

#include "platform/windows/WideText.h"

#include <windows.h>
#include <wininet.h>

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

/** WinINet's calls block, so they run on a helper thread while the calling thread watches the
    limits, the receiver's stop request and stop(); to end a blocking call it closes the internet
    handle under it, which is how WinINet cancels a synchronous operation. */
struct HttpTransfer::Impl
{
    std::mutex lock;              // guards the handles and `abandoned`
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    bool abandoned = false;       // the watcher closed the handles: the helper touches nothing more

    std::atomic<bool> stopRequested { false };
    HANDLE wake = CreateEventW (nullptr, FALSE, FALSE, nullptr);

    // What the helper found, read by the watcher once the helper has ended.
    std::atomic<bool> helperDone { false };
    std::atomic<std::int64_t> lastActivityMs { 0 };
    std::atomic<bool> responseSeen { false };
    HttpResult found;

    ~Impl()
    {
        closeHandles();
        if (wake != nullptr)
            CloseHandle (wake);
    }

    void closeHandles()
    {
        const std::lock_guard<std::mutex> sl (lock);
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

    bool isAbandoned()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return abandoned;
    }

    /** Opens one hop's request and sends it; false when no response came. */
    bool sendHop (const AddressParts& parts)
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
                return false;
            hopSession = session;
        }

        auto* newConnection = InternetConnectW (hopSession, parts.host.c_str(), parts.port, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET newRequest = nullptr;
        if (newConnection != nullptr)
            newRequest = HttpOpenRequestW (newConnection, L"GET", parts.pathAndQuery.c_str(), nullptr, nullptr, nullptr,
                                           flags, 0);
        {
            const std::lock_guard<std::mutex> sl (lock);
            connection = newConnection;
            request = newRequest;
            if (abandoned || newRequest == nullptr)
                return false;
        }

        return HttpSendRequestW (newRequest, nullptr, 0, nullptr, 0) != FALSE;
    }

    /** The body of the final response, into the receiver. */
    HttpOutcome readBody (HINTERNET from, std::int64_t announced, HttpReceiver& receiver)
    {
        std::vector<char> buffer (readBufferBytes);
        for (;;)
        {
            DWORD got = 0;
            if (! InternetReadFile (from, buffer.data(), (DWORD) buffer.size(), &got))
                return HttpOutcome::broken;
            if (got == 0)
                return announced >= 0 && found.received < announced ? HttpOutcome::broken : HttpOutcome::complete;

            lastActivityMs = nowMs();
            if (! receiver.bodyData (buffer.data(), got))
                return HttpOutcome::receiverFailed;
            found.received += got;
        }
    }

    /** The helper thread's whole work: every hop, then the body. */
    void fetch (std::wstring address, const HttpTransferOptions& options, HttpReceiver& receiver)
    {
        for (int hop = 0;; ++hop)
        {
            AddressParts parts;
            const bool webAddress = crack (address, parts)
                                 && (parts.scheme == INTERNET_SCHEME_HTTPS || (hop == 0 && parts.scheme == INTERNET_SCHEME_HTTP));
            if (! webAddress || ! sendHop (parts))
            {
                found.outcome = HttpOutcome::notConnected;
                return;
            }

            HINTERNET current = nullptr;
            {
                const std::lock_guard<std::mutex> sl (lock);
                current = request;
            }
            lastActivityMs = nowMs();
            found.status = _wtoi (queryText (current, HTTP_QUERY_STATUS_CODE).c_str());
            const auto location = queryText (current, HTTP_QUERY_LOCATION);

            if (found.status >= 300 && found.status < 400 && ! location.empty())
            {
                std::vector<wchar_t> combined (INTERNET_MAX_URL_LENGTH + 1);
                DWORD length = (DWORD) combined.size();
                AddressParts next;
                if (! InternetCombineUrlW (address.c_str(), location.c_str(), combined.data(), &length, ICU_NO_ENCODE)
                    || ! crack (std::wstring (combined.data(), length), next)
                    || ! isAllowedRedirect (next.scheme == INTERNET_SCHEME_HTTPS ? "https" : "other",
                                           windows::toUtf8 (next.host), options.onlyHost))
                {
                    found.outcome = HttpOutcome::redirectRefused;
                    return;
                }
                if (hop >= options.maxRedirects)
                {
                    found.outcome = HttpOutcome::tooManyRedirects;
                    return;
                }
                address.assign (combined.data(), length);
                closeHop();
                continue;
            }

            const auto lengthText = queryText (current, HTTP_QUERY_CONTENT_LENGTH);
            found.announced = lengthText.empty() ? -1 : _wcstoi64 (lengthText.c_str(), nullptr, 10);
            responseSeen = true;
            receiver.responseStarted (found.status, found.announced);
            found.outcome = readBody (current, found.announced, receiver);
            return;
        }
    }

    bool limitReached (const HttpTransferOptions& options, std::int64_t startedMs, HttpReceiver& receiver, HttpOutcome& why)
    {
        const auto now = nowMs();
        if (stopRequested.load() || receiver.shouldStop())
            why = HttpOutcome::stopped;
        else if (options.deadlineMs > 0 && now - startedMs >= options.deadlineMs)
            why = HttpOutcome::deadlinePassed;
        else if (options.stallLimitMs > 0 && now - lastActivityMs.load() >= options.stallLimitMs)
            why = HttpOutcome::stalled;
        else
            return false;
        return true;
    }

    HttpResult get (const std::string& address, const HttpTransferOptions& options, HttpReceiver& receiver)
    {
        found = HttpResult();
        helperDone = false;
        responseSeen = false;
        abandoned = false;
        const auto startedMs = nowMs();
        lastActivityMs = startedMs;

        session = InternetOpenW (L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (session == nullptr)
            return found;
        setTimeout (session, INTERNET_OPTION_CONNECT_TIMEOUT, options.connectTimeoutMs);
        const int silence = options.stallLimitMs > 0 ? options.stallLimitMs + winInetMarginMs : 0;
        setTimeout (session, INTERNET_OPTION_SEND_TIMEOUT, silence);
        setTimeout (session, INTERNET_OPTION_RECEIVE_TIMEOUT, silence);

        std::thread helper ([this, wide = windows::toWide (address), &options, &receiver] {
            fetch (wide, options, receiver);
            helperDone = true;
            SetEvent (wake);
        });

        HttpOutcome limited = HttpOutcome::complete;
        bool wasLimited = false;
        while (! helperDone.load())
        {
            if (limitReached (options, startedMs, receiver, limited))
            {
                wasLimited = true;
                {
                    const std::lock_guard<std::mutex> sl (lock);
                    abandoned = true;
                }
                closeHandles(); // ends whatever call the helper is blocked in
                break;
            }
            WaitForSingleObject (wake, (DWORD) pollIntervalMs);
        }

        helper.join();
        closeHandles();

        if (wasLimited)
            found.outcome = limited;
        else if (found.outcome == HttpOutcome::broken && ! responseSeen.load())
            found.outcome = HttpOutcome::notConnected;
        return found;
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
