// The catalogue refresh (the catalogue and ten release indexes, 11 HTTPS requests) against curl
// fetching the same addresses in one process, both from the local HTTPS test host, runs
// interleaved; prints the median of the per-round ratios (goal 1.2 or less).
// Run it with bench/run.sh refresh (inside tests/support/run-isolated.sh, which trusts the run's
// test authority).
#include "bench/Figures.h"
#include "services/ReleaseIndex.h"
#include "tests/support/LocalDownloadHost.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <vector>

namespace
{
constexpr int products = 10;
constexpr int rounds = 7;

double secondsSince (double startMs)
{
    return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
}

juce::StringArray servePaths (testenv::LocalDownloadHost& host)
{
    juce::StringArray entries, paths { "/registry/v1/catalog.json" };
    for (int i = 0; i < products; ++i)
    {
        const auto id = "product-" + juce::String (i);
        entries.add ("{\"id\": \"" + id + "\", \"name\": \"Product " + juce::String (i) + "\"}");
        paths.add ("/registry/v1/products/" + id + ".json");
        host.serveText (paths[paths.size() - 1], R"({"releases": [{"version": "2.1.0", "channel": "stable",
            "artifacts": [{"kind": "installer", "platform": "windows", "url": "https://h/a.exe"}]}]})");
    }
    host.serveText (paths[0], "{\"products\": [" + entries.joinIntoString (", ") + "], \"notices\": []}");
    return paths;
}

/** Seconds for one refresh to its answer, or a negative figure when it did not update. */
double refreshSeconds (dock::ReleaseIndex& client)
{
    bool done = false, updated = false;
    const auto began = juce::Time::getMillisecondCounterHiRes();
    client.refresh ([&] (dock::ReleaseIndex::Result r) { done = true; updated = r.ok && ! r.offline; });
    testenv::pumpMessagesUntil ([&] { return done; }, 120000);
    return updated ? secondsSince (began) : -1.0;
}

/** Seconds for one curl process to fetch every address, or a negative figure when it failed. */
double curlSeconds (testenv::LocalDownloadHost& host, const juce::StringArray& paths)
{
    juce::StringArray command { "curl", "-s", "-f" };
    for (const auto& path : paths)
        command.addArray ({ "-o", "/dev/null", host.url (path) });

    const auto began = juce::Time::getMillisecondCounterHiRes();
    juce::ChildProcess curl;
    if (! curl.start (command, 0))
        return -1.0;
    curl.waitForProcessToFinish (120000);
    return curl.getExitCode() == 0 ? secondsSince (began) : -1.0;
}

} // namespace

int main()
{
    testenv::isolateUserFolders();
    juce::ScopedJuceInitialiser_GUI juce;

    testenv::LocalDownloadHost host;
    if (! host.isRunning())
    {
        std::printf ("no host: %s\n", host.getStartError().toRawUTF8());
        return 1;
    }

    const auto paths = servePaths (host);
    dock::ReleaseIndex client (host.downloadHost());
    refreshSeconds (client); // warm: the host's first answers, the trust store in the page cache

    std::vector<double> ratios, refreshes, curls;
    for (int i = 0; i < rounds; ++i)
    {
        // Alternate who goes first, so that neither always meets a warmer host.
        double refresh = 0, curl = 0;
        if (i % 2 == 0)
        {
            refresh = refreshSeconds (client);
            curl = curlSeconds (host, paths);
        }
        else
        {
            curl = curlSeconds (host, paths);
            refresh = refreshSeconds (client);
        }

        if (refresh < 0 || curl < 0)
        {
            std::printf ("round %d failed: refresh %.3f s, curl %.3f s\n", i + 1, refresh, curl);
            return 1;
        }
        std::printf ("round %d: refresh %.3f s, curl %.3f s, ratio %.2f\n", i + 1, refresh, curl, refresh / curl);
        ratios.push_back (refresh / curl);
        refreshes.push_back (refresh);
        curls.push_back (curl);
    }

    double load[1] = { 0.0 };
    getloadavg (load, 1);
    std::printf ("%d requests a round, %d rounds; libcurl of the program: %s; load average %.2f\n",
                 paths.size(), rounds, curl_version(), load[0]);
    std::printf ("median: refresh %.3f s; curl %.3f s\n", bench::median (refreshes), bench::median (curls));
    std::printf ("median of the per-round ratios refresh/curl: %.2f (goal 1.2 or less)\n", bench::median (ratios));
    return 0;
}
