#include "services/DownloadVerification.h"
#include "services/GrowingFileDigest.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <thread>

using testenv::TempFolder;

TEST (GrowingFileDigest, DigestTakenWhileTheFileGrowsEqualsTheFinishedFilesDigest)
{
    TempFolder temp;
    const auto file = temp / "growing.bin";
    file.create();

    dock::GrowingFileDigest digest (file);
    std::atomic<bool> written { false };
    std::thread writer ([&] {
        juce::FileOutputStream out (file);
        juce::Random random (42);
        char piece[7001];
        for (int i = 0; i < 600; ++i)
        {
            for (auto& c : piece)
                c = (char) random.nextInt (256);
            out.write (piece, sizeof (piece));
            if (i % 50 == 0)
                out.flush();
        }
        out.flush();
        written = true;
    });

    juce::int64 seen = 0;
    while (! written)
        seen += digest.catchUp (64 * 1024);
    writer.join();

    EXPECT_EQ (digest.finish(), dock::fileSha256Hex (file));
    EXPECT_EQ (file.getSize(), 600 * 7001);
    EXPECT_LE (seen, file.getSize());
}

TEST (GrowingFileDigest, EmptyAndMissingFiles)
{
    TempFolder temp;
    (temp / "empty").create();
    dock::GrowingFileDigest empty (temp / "empty");
    EXPECT_EQ (empty.finish(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    dock::GrowingFileDigest missing (temp / "missing");
    EXPECT_EQ (missing.catchUp (1000), 0);
    EXPECT_EQ (missing.finish(), "");
}

TEST (GrowingFileDigest, FileReplacedUnderneathGivesNoDigest)
{
    TempFolder temp;
    const auto file = temp / "file.bin";
    file.replaceWithText (juce::String::repeatedString ("abc", 1000));
    dock::GrowingFileDigest digest (file);
    EXPECT_EQ (digest.catchUp (1 << 20), 3000);

    file.replaceWithText ("short"); // a new file under the same name: the bytes hashed are not its bytes
    EXPECT_EQ (digest.finish(), "");
}
