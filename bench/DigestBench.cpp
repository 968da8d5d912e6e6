// SHA-256 of a 1 GiB file: fileSha256Hex against `openssl dgst -sha256` on the same file, both
// with the file in the page cache, run in interleaved pairs so that both meet the same machine.
// Prints the median of the per-pair throughput ratios (ours / openssl's) and the goal the README
// states for it.
#include "bench/Figures.h"
#include "services/DownloadVerification.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace
{
constexpr long long fileSize = 1LL << 30;
constexpr int rounds = 3;
constexpr double goalRatio = 0.80; // README.md, "Benchmarks"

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
    std::vector<double> ours, openssl, ratios;
    for (int round = 0; round < rounds; ++round)
    {
        ours.push_back (bench::millisecondsOf ([&] { digest = dock::fileSha256Hex (file); }));
        openssl.push_back (bench::millisecondsOf ([&] { opensslOk = opensslOk && std::system (command.c_str()) == 0; }));
        ratios.push_back (openssl.back() / ours.back());
    }
    file.deleteFile();

    if (! opensslOk || digest.length() != 64)
    {
        std::fprintf (stderr, "a digest run failed\n");
        return 1;
    }

    std::printf ("sha256 of 1 GiB: fileSha256Hex %.3f s, openssl dgst %.3f s (medians of %d interleaved pairs)\n",
                 bench::median (ours) / 1000.0, bench::median (openssl) / 1000.0, rounds);
    std::printf ("digest throughput ratio (fileSha256Hex / openssl dgst): %.2f, median of the pairs (goal: at least %.2f)\n",
                 bench::median (ratios), goalRatio);
    return 0;
}
