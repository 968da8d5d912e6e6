#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform
{
/** How long a GET request may take, and where it may lead. Every wait of a transfer ends: a
    transfer with none of the limits set still ends when its receiver asks it to stop. */
struct HttpTransferOptions
{
    int connectTimeoutMs = 0; // name look-up, connection and TLS handshake of each hop; 0: none
    int deadlineMs = 0;       // the whole transfer, redirects included; 0: none
    int stallLimitMs = 0;     // nothing received for this long, counted from the request's start too; 0: none
    int maxRedirects = 0;     // followed only to https:// addresses
    std::string onlyHost;     // not empty: every hop must be on this host (letter case ignored, any port)
};

/** How a transfer ended. */
enum class HttpOutcome
{
    complete,          // the final response's body arrived whole (its status may still be an error)
    notConnected,      // no response: bad address, no connection, TLS failure, connection time-out
    redirectRefused,   // a redirect to a plain-HTTP address or to another host than onlyHost
    tooManyRedirects,
    deadlinePassed,
    stalled,
    broken,            // the connection ended before the body did
    stopped,           // the receiver asked to stop, or stop() was called
    receiverFailed     // the receiver refused the body's bytes (a file that could not be written)
};

struct HttpResult
{
    HttpOutcome outcome = HttpOutcome::notConnected;
    int status = 0;                // HTTP status of the final response; 0 when none arrived
    std::int64_t announced = -1;   // the final response's Content-Length; -1 when none
    std::int64_t received = 0;     // body bytes handed to the receiver
};

/** What a transfer hands the body to. Its calls come from the thread that called
    HttpTransfer::get or from a helper thread of the transfer, one at a time, all before get
    returns. */
class HttpReceiver
{
public:
    virtual ~HttpReceiver() = default;

    /** The final response has begun (redirects are not shown): its status and announced length
        (-1 for none). */
    virtual void responseStarted (int status, std::int64_t announcedLength) = 0;

    /** The next bytes of the body; false stops the transfer as receiverFailed. */
    virtual bool bodyData (const void* data, std::size_t size) = 0;

    /** Asked at least every pollIntervalMs while the transfer waits; true stops it. */
    virtual bool shouldStop() = 0;
};

/** One HTTP(S) GET at a time, with its own time limits and redirect rule: libcurl on Linux,
    WinINet on Windows. Plain http:// is accepted as the first address only. */
class HttpTransfer
{
public:
    HttpTransfer();
    ~HttpTransfer();

    HttpTransfer (const HttpTransfer&) = delete;
    HttpTransfer& operator= (const HttpTransfer&) = delete;

    /** Runs the request to its end on the calling thread. */
    HttpResult get (const std::string& address, const HttpTransferOptions& options, HttpReceiver& receiver);

    /** From any thread: a running or the next get ends as stopped, at once. */
    void stop();

    /** The longest a waiting transfer goes without asking its receiver whether to stop. */
    static constexpr int pollIntervalMs = 100;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** Whether a redirect may lead to an address with this scheme and host: https only, and only
    onlyHost when that is set (letter case ignored in both). */
inline bool isAllowedRedirect (const std::string& scheme, const std::string& host, const std::string& onlyHost)
{
    const auto sameText = [] (const std::string& a, const std::string& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower ((unsigned char) a[i]) != std::tolower ((unsigned char) b[i]))
                return false;
        return true;
    };
    return sameText (scheme, "https") && ! host.empty() && (onlyHost.empty() || sameText (host, onlyHost));
}
} // namespace platform
