// SHA-256 of a 1 GiB file: fileSha256Hex against `openssl dgst -sha256` on the same file, both
// with the file in the page cache. Prints the throughput ratio (ours / openssl's); the goal is
// at least 0.8.
#include "services/DownloadVerification.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

namespace
{
constexpr long long fileSize = 1LL << 30;
constexpr int rounds = 3;

double bestSeconds (const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

bool writeTestFile (const juce::File& file)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
    std::vector<char> block (1 << 20);
    juce::Random random (7);
    for (auto& b : block)
        b = (char) random.nextInt (256);
    for (long long written = 0; written < fileSize && out; written += (long long) block.size())
    {
        block[0]++; // no two blocks alike
        out.write (block.data(), (std::streamsize) block.size());
    }
    return (bool) out;
}
} // namespace

int main()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("plugdock-digest-bench.bin");
    if (! writeTestFile (file))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto command = "openssl dgst -sha256 '" + file.getFullPathName().toStdString() + "' > /dev/null";
    juce::String digest;
    bool opensslOk = true;

    dock::fileSha256Hex (file); // warm the page cache
    const double ours = bestSeconds ([&] { digest = dock::fileSha256Hex (file); });
    const double openssl = bestSeconds ([&] { opensslOk = opensslOk && std::system (command.c_str()) == 0; });
    file.deleteFile();

    if (! opensslOk || digest.length() != 64)
    {
        std::fprintf (stderr, "a digest run failed\n");
        return 1;
    }

    const double ratio = openssl / ours;
    std::printf ("sha256 of 1 GiB: fileSha256Hex %.3f s, openssl dgst %.3f s (best of %d)\n", ours, openssl, rounds);
    std::printf ("digest throughput ratio (fileSha256Hex / openssl dgst): %.2f  (goal >= 0.80)\n", ratio);
    return 0;
}
