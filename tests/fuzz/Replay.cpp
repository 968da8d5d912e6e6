// Runs a fuzz harness on every file of the given folders (or on the given files), as libFuzzer
// runs one input, so that the stored corpora are replayed by the ordinary test build.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
std::vector<std::filesystem::path> inputsIn (const std::filesystem::path& place)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory (place))
    {
        for (const auto& entry : std::filesystem::directory_iterator (place))
            if (entry.is_regular_file())
                inputs.push_back (entry.path());
        std::sort (inputs.begin(), inputs.end());
    }
    else
    {
        inputs.push_back (place);
    }
    return inputs;
}
} // namespace

int main (int argc, char** argv)
{
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        for (const auto& path : inputsIn (argv[i]))
        {
            std::ifstream in (path, std::ios::binary);
            if (! in)
            {
                std::fprintf (stderr, "cannot read %s\n", path.c_str());
                return 1;
            }
            const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
            std::fprintf (stderr, "%s\n", path.c_str());
            // The harness gets its own copy, exactly the size of the input, as under libFuzzer.
            std::vector<uint8_t> input (bytes);
            LLVMFuzzerTestOneInput (input.empty() ? nullptr : input.data(), input.size());
            ++replayed;
        }
    }

    std::printf ("%zu inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
