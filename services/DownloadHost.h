// The maker's download host and the requests the system sends it: one table of addresses,
// time-outs, byte limits and redirects, read by the catalogue client and the installer.
#pragma once

#include "services/JuceCore.h"

namespace dock
{
/** How long a request may take before it counts as failed: to connect, to go without data, and
    as a whole. A host that trickles its answer can hold no request past its deadline. */
struct RequestTimeouts
{
    int documentMs = 4000;           // the catalogue and the release indexes: connection, and silence
    int assetMs = 6000;              // mascot images and modules, notice banners: the same
    int documentDeadlineMs = 20000;  // a whole catalogue or release-index request
    int assetDeadlineMs = 20000;     // a whole asset request
    int installerConnectMs = 15000;  // an installer download's connection (its silence is the stall limit)
};

/** Where the maker's download host is reached. The shipped program has one, compiled in; tests
    hand the services a local host instead. */
struct DownloadHost
{
    juce::String name;  // host name, no scheme, no port
    int port = 0;       // 0: the scheme's own (443)
    RequestTimeouts timeouts {}; // a test host gives a busy test machine longer

    /** The host as it stands in an address: the name, plus ":port" when a port is set. */
    juce::String authority() const { return port > 0 ? name + ":" + juce::String (port) : name; }

    /** "https://" + authority, without a trailing slash. */
    juce::String httpsBase() const { return "https://" + authority(); }
};

/** The compiled-in download host. */
DownloadHost compiledInDownloadHost();

namespace requests
{
    // Catalogue and release indexes.
    inline const char* const catalogPath = "/registry/v1/catalog.json";
    inline const char* const releaseIndexPathPrefix = "/registry/v1/products/";
    inline const char* const releaseIndexPathSuffix = ".json";
    constexpr int documentMaxBytes = 262144;

    // Mascot images and modules, notice banners: any host the catalogue names.
    constexpr int mascotMaxBytes = 262144;
    constexpr int bannerMaxBytes = 1048576;
    constexpr int assetMinCharacters = 201; // an asset must hold more than 200 characters

    // Every document and asset request follows at most this many redirects.
    constexpr int maxRedirects = 3;
} // namespace requests
} // namespace dock
