/*
 * Checks platform::copyFile with a 300,000-byte file the test writes itself. The copy must match
 * the source byte for byte. A second copy onto the now existing destination must fail, and so must
 * a copy from a missing source. Both files are removed at the end.
 */
#include "platform/FileCopy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

TEST (Win32FileCopy, CopiesWithoutOverwriting)
{
    const std::string source = "plugdock-copy-source.bin", destination = "plugdock-copy-destination.bin";
    // Any destination left by an earlier run is removed first: copyFile refuses to overwrite, so a
    // leftover would make the first copy fail.
    std::remove (destination.c_str());
    {
        std::ofstream out (source, std::ios::binary);
        // The byte value wraps modulo 256, so the content is not one repeated byte: i = 0 gives 7,
        // i = 1 gives 138, i = 2 gives 269 - 256 = 13.
        for (int i = 0; i < 300000; ++i)
            out.put ((char) (i * 131 + 7));
    }

    EXPECT_TRUE (platform::copyFile (source, destination)) << "a file is copied";
    std::ifstream a (source, std::ios::binary), b (destination, std::ios::binary);
    const std::string x ((std::istreambuf_iterator<char> (a)), {}), y ((std::istreambuf_iterator<char> (b)), {});
    EXPECT_TRUE (x.size() == 300000 && x == y) << "the copy holds the same bytes";
    EXPECT_TRUE (! platform::copyFile (source, destination)) << "an existing destination is not overwritten";
    EXPECT_TRUE (! platform::copyFile ("plugdock-no-such-file.bin", "plugdock-copy-other.bin")) << "a missing source fails";
    // Both streams are closed before the files are removed, so the test no longer holds them open.
    a.close();
    b.close();
    std::remove (source.c_str());
    std::remove (destination.c_str());
}
