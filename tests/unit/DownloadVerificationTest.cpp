/*
 * Covers the download checks. fileSha256Hex hashes a file's bytes into lowercase hex and gives
 * empty text for a missing path or a folder. signatureOutcome turns a trust flag and a signer name
 * into pass or fail with a message for the user. Digests are compared against the sha256sum tool
 * and juce::SHA256 as independent references.
 */
#include "services/DownloadVerification.h"
#include "tests/support/SignedFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::TempFolder;

namespace
{
const char* const emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Runs the sha256sum tool and keeps the text before the first space, which is the hex digest.
juce::String sha256sumOf (const juce::File& file)
{
    juce::String output;
    EXPECT_EQ (testenv::runCommand ({ "sha256sum", file.getFullPathName() }, &output), 0);
    return output.upToFirstOccurrenceOf (" ", false, false);
}

void writeRandomBytes (const juce::File& file, int size)
{
    juce::MemoryBlock bytes ((size_t) size);
    // A fixed seed makes the bytes identical on every run.
    juce::Random random (1234);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}
} // namespace

TEST (DownloadDigest, MissingFileAndFolderGiveEmptyText)
{
    TempFolder temp;
    EXPECT_EQ (dock::fileSha256Hex (temp / "missing.exe"), "");
    EXPECT_EQ (dock::fileSha256Hex (temp.folder), "");
}

TEST (DownloadDigest, EmptyFileGivesTheDigestOfZeroBytes)
{
    TempFolder temp;
    ASSERT_TRUE ((temp / "empty.bin").create().wasOk());
    EXPECT_EQ (dock::fileSha256Hex (temp / "empty.bin"), emptyDigest);
}

TEST (DownloadDigest, MultiMegabyteFileMatchesSha256sumAndJuce)
{
    TempFolder temp;
    const auto file = temp / "installer.exe";
    writeRandomBytes (file, 5 * 1024 * 1024 + 77); // past several read blocks, not block-aligned

    const auto digest = dock::fileSha256Hex (file);
    EXPECT_EQ (digest.length(), 64);
    EXPECT_EQ (digest, digest.toLowerCase());
    EXPECT_EQ (digest, sha256sumOf (file));
    EXPECT_EQ (digest, juce::SHA256 (file).toHexString());
}

TEST (SignatureOutcome, TableOfOutcomes)
{
    struct Case
    {
        bool trusted;
        const char* name;
        bool ok;
        const char* message;
    };
    // Only a trusted signature whose name equals the expected publisher exactly passes. An
    // untrusted or nameless signer gets the not-from-publisher message. Any other trusted name,
    // even one differing only in case or a trailing space, is quoted in the message.
    const Case cases[] = {
        { true, "VANTO GmbH", true, "Signed by VANTO" },
        { false, "VANTO GmbH", false, "This file is not from VANTO - installation stopped" },
        { false, "", false, "This file is not from VANTO - installation stopped" },
        { true, "", false, "This file is not from VANTO - installation stopped" },
        { true, "Another Company Ltd", false, "Signed by another publisher (Another Company Ltd) - installation stopped" },
        { true, "vanto gmbh", false, "Signed by another publisher (vanto gmbh) - installation stopped" },
        { true, "VANTO GmbH ", false, "Signed by another publisher (VANTO GmbH ) - installation stopped" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.trusted ? " trusted" : " untrusted"));
        const auto result = dock::signatureOutcome (c.trusted, juce::String::fromUTF8 (c.name), "VANTO GmbH");
        EXPECT_EQ (result.ok, c.ok);
        EXPECT_EQ (result.message, c.message);
    }
}
