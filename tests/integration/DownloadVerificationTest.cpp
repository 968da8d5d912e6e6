#include "services/DownloadVerification.h"

#include "platform/linux/Authenticode.h"
#include "platform/linux/StreamedImageDigest.h"
#include "tests/support/SignedFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using testenv::TempFolder;

namespace
{
const char* const emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

juce::String sha256sumOf (const juce::File& file)
{
    juce::String output;
    EXPECT_EQ (testenv::runCommand ({ "sha256sum", file.getFullPathName() }, &output), 0);
    return output.upToFirstOccurrenceOf (" ", false, false);
}

void writeRandomBytes (const juce::File& file, int size)
{
    juce::MemoryBlock bytes ((size_t) size);
    juce::Random random (1234);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

/** The image digest taken from a file's bytes as a download hands them over: in pieces of
    uneven sizes, so that the edges of the ranges it leaves out fall inside pieces and between them. */
std::unique_ptr<platform::authenticode::StreamedImageDigest> digestOnArrival (const juce::File& file)
{
    auto digest = std::make_unique<platform::authenticode::StreamedImageDigest>();
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);

    const size_t pieces[] = { 1, 3, 4093, 2, 7, 65536, 5 };
    for (size_t offset = 0, i = 0; offset < bytes.getSize(); ++i)
    {
        const auto length = std::min (pieces[i % std::size (pieces)], bytes.getSize() - offset);
        digest->update (static_cast<const char*> (bytes.getData()) + offset, length);
        offset += length;
    }
    return digest;
}

const platform::authenticode::Options& trustFixtureRoot()
{
    static const platform::authenticode::Options options { testenv::signedFixturesCa().getFullPathName().toStdString() };
    return options;
}

juce::String verdict (const juce::File& file, const platform::authenticode::StreamedImageDigest* arrived)
{
    const auto answer = platform::authenticode::verify (file.getFullPathName().toStdString(), trustFixtureRoot(), arrived);
    return dock::signatureOutcome (answer.trusted, juce::String::fromUTF8 (answer.signerName.c_str()), "VANTO GmbH").message;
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

TEST (PublisherSignature, RealSignedFilesGiveTheOutcomeTable)
{
    const auto& fixtures = testenv::signedFixtures();

    const juce::String accepted = "Signed by VANTO";
    const juce::String refused = "This file is not from VANTO - installation stopped";
    auto another = [] (const char* name) { return "Signed by another publisher (" + juce::String (name) + ") - installation stopped"; };

    const std::pair<const char*, juce::String> cases[] = {
        { "vanto.exe", accepted },
        { "vanto32.exe", accepted },
        { "vanto-chain.exe", accepted },
        { "stamped.exe", accepted },
        { "expired-stamped.exe", accepted },      // expired after a time-stamped signing (RFC 3161)
        { "expired-legacy-stamped.exe", accepted },  // the same with the older countersignature
        { "stamped-after-expiry.exe", refused },
        { "expired-lifetime-stamped.exe", refused }, // lifetime signing: a stamp does not outlive the certificate
        { "nested.exe", accepted },               // a nested second signer plays no part
        { "crl-point.exe", accepted },            // no revocation check, nothing fetched
        { "other.exe", another ("Another Company Ltd") },
        { "nested-other-first.exe", another ("Another Company Ltd") },
        { "lowercase.exe", another ("vanto gmbh") },
        { "trailing-blank.exe", another ("VANTO GmbH ") },
        { "expired-unstamped.exe", refused },
        { "self-signed.exe", refused },
        { "untrusted-ca.exe", refused },
        { "no-code-signing.exe", refused },
        { "unsigned.exe", refused },
        { "unsigned32.exe", refused },
        { "byte-changed.exe", refused },
        { "appended.exe", refused },
        { "not-a-pe.exe", refused },
        { "missing.exe", refused },
        { "ca", refused },                        // a folder
    };

    // Once reading the file for the image digest, once with the digest taken as its bytes arrived.
    for (const bool streamed : { false, true })
    {
        for (const auto& [name, message] : cases)
        {
            SCOPED_TRACE (juce::String (name) + (streamed ? ", digest taken on arrival" : ", digest read from the file"));
            const auto file = fixtures.getChildFile (name);
            const auto arrived = streamed ? digestOnArrival (file) : nullptr;
            const auto platformAnswer = platform::authenticode::verify (file.getFullPathName().toStdString(), trustFixtureRoot(), arrived.get());
            const auto result = dock::signatureOutcome (platformAnswer.trusted, juce::String::fromUTF8 (platformAnswer.signerName.c_str()), "VANTO GmbH");
            EXPECT_EQ (result.message, message);
            EXPECT_EQ (result.ok, message == accepted);
        }
    }
}

// The digest taken on arrival stands for the image whenever it fits the file in hand, so the
// check does not read the image again; when it does not fit, the file is read.
TEST (PublisherSignature, DigestTakenOnArrivalIsUsedOnlyWhenItFitsTheFile)
{
    const auto& fixtures = testenv::signedFixtures();
    const auto original = fixtures.getChildFile ("vanto.exe");
    const auto changed = fixtures.getChildFile ("byte-changed.exe"); // same size and headers
    const auto appended = fixtures.getChildFile ("appended.exe");
    ASSERT_EQ (original.getSize(), changed.getSize());

    const juce::String accepted = "Signed by VANTO";
    const juce::String refused = "This file is not from VANTO - installation stopped";

    // Same size and headers: the arrival digest decides, not the bytes on disk.
    EXPECT_EQ (verdict (changed, digestOnArrival (original).get()), accepted);
    EXPECT_EQ (verdict (original, digestOnArrival (changed).get()), refused);

    // Another size: the digest does not fit and the file itself is read.
    EXPECT_EQ (verdict (appended, digestOnArrival (original).get()), refused);
    EXPECT_EQ (verdict (original, digestOnArrival (appended).get()), accepted);

    // Nothing usable arrived (no bytes; only the first half): the file is read.
    const platform::authenticode::StreamedImageDigest nothing;
    EXPECT_EQ (verdict (original, &nothing), accepted);
    juce::MemoryBlock bytes;
    original.loadFileAsData (bytes);
    platform::authenticode::StreamedImageDigest half;
    half.update (bytes.getData(), bytes.getSize() / 2);
    EXPECT_EQ (verdict (original, &half), accepted);
    EXPECT_EQ (verdict (changed, &half), refused);
}

TEST (PublisherSignature, ProgramUsesTheSystemTrustStore)
{
    // run-isolated.sh trusts its per-run CA inside a private mount namespace only.
    const auto tlsDir = juce::SystemStats::getEnvironmentVariable ("PLUGDOCK_TEST_TLS_DIR", {});
    if (tlsDir.isEmpty())
        GTEST_SKIP() << "needs tests/support/run-isolated.sh";

    TempFolder temp;
    const auto& fixtures = testenv::signedFixtures();
    const auto signedBySystemCa = temp / "installer.exe";
    const auto script = juce::File (PLUGDOCK_SOURCE_DIR).getChildFile ("tests/support/sign-with-vanto.sh");
    ASSERT_EQ (testenv::runCommand ({ "bash", script.getFullPathName(), fixtures.getChildFile ("unsigned.exe").getFullPathName(),
                                      signedBySystemCa.getFullPathName(), tlsDir }), 0);

    const auto accepted = dock::verifyPublisherSignature (signedBySystemCa, "VANTO GmbH");
    EXPECT_TRUE (accepted.ok);
    EXPECT_EQ (accepted.message, "Signed by VANTO");

    // The fixtures' own root is not in the system store.
    const auto foreign = dock::verifyPublisherSignature (fixtures.getChildFile ("vanto.exe"), "VANTO GmbH");
    EXPECT_FALSE (foreign.ok);
    EXPECT_EQ (foreign.message, "This file is not from VANTO - installation stopped");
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
