// The Linux Authenticode check on real files signed by osslsigncode: agreement with osslsigncode's
// own verdict, and robustness against malformed input (run under AddressSanitizer).
#include "platform/linux/Authenticode.h"
#include "tests/support/SignedFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

using testenv::TempFolder;

namespace
{
// Trust is anchored in the fixtures' CA file alone, passed as the one entry of the options.
platform::authenticode::Options fixtureTrust()
{
    return { testenv::signedFixturesCa().getFullPathName().toStdString() };
}

platform::CodeSignature verifyFile (const juce::File& file)
{
    return platform::authenticode::verify (file.getFullPathName().toStdString(), fixtureTrust());
}

// This reads a little-endian 32-bit value. For example, the bytes 3c 01 00 00 give 0x13c.
uint32_t read32 (const juce::MemoryBlock& bytes, size_t at)
{
    auto* p = static_cast<const unsigned char*> (bytes.getData()) + at;
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

// This is the inverse of read32 and writes the low byte first.
void write32 (juce::MemoryBlock& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
}

/** Where the signed fixture keeps the parts that Authenticode leaves out of its digest. */
struct Layout
{
    // Each member is a byte offset from the start of the file, except certTableSize, which is a
    // length. The certificate table's position is taken as a file offset, as the directory entry
    // stores it.
    size_t peHeader, optionalHeader, checksum, certDirectory, certTable, certTableSize;

    explicit Layout (const juce::MemoryBlock& bytes)
    {
        // The PE header's offset sits at 0x3c in the DOS header.
        peHeader = read32 (bytes, 0x3c);
        // The optional header follows the four-byte PE signature and the 20-byte COFF header.
        optionalHeader = peHeader + 24;
        // A magic of 0x20b, stored as the bytes 0b 02, marks PE32+. Any other value is treated as
        // PE32.
        const bool plus = (unsigned char) bytes[optionalHeader] == 0x0b && (unsigned char) bytes[optionalHeader + 1] == 0x02;
        checksum = optionalHeader + 64;
        // The data directories start 96 bytes (PE32) or 112 bytes (PE32+) into the optional
        // header. The certificate table is entry 4, and each entry is 8 bytes, so in PE32+ it lies
        // at optionalHeader + 144.
        certDirectory = optionalHeader + (plus ? 112 : 96) + 4 * 8;
        certTable = read32 (bytes, certDirectory);
        certTableSize = read32 (bytes, certDirectory + 4);
    }

    /** True when a changed byte there must break the image digest. */
    bool isHashed (size_t at) const
    {
        // Three ranges fall outside the digest: the four checksum bytes, the eight bytes of the
        // directory entry, and the table itself. A change anywhere else must break the signature.
        return ! (at >= checksum && at < checksum + 4) && ! (at >= certDirectory && at < certDirectory + 8)
               && ! (at >= certTable && at < certTable + certTableSize);
    }
};

/** Writes bytes to a scratch file and verifies it. */
struct Mutator
{
    TempFolder temp;
    // One scratch file is rewritten for every trial.
    juce::File file = temp / "mutated.exe";

    platform::CodeSignature verify (const juce::MemoryBlock& bytes, size_t length)
    {
        // Only the first length bytes are written, which is how a truncated file is produced from
        // the original.
        file.replaceWithData (bytes.getData(), length);
        return verifyFile (file);
    }
};
} // namespace

TEST (Authenticode, TrustAgreesWithOsslsigncodeOnEveryFixture)
{
    const auto& fixtures = testenv::signedFixtures();
    const auto ca = testenv::signedFixturesCa().getFullPathName();

    int judged = 0;
    // Only .exe files lying directly in the fixture folder are judged.
    for (const auto& file : fixtures.findChildFiles (juce::File::findFiles, false, "*.exe"))
    {
        SCOPED_TRACE (file.getFileName());
        // osslsigncode knows no lifetime signing; the outcome table covers that file.
        if (file.getFileName() == "expired-lifetime-stamped.exe")
            continue;

        // osslsigncode receives the same CA file both for the signatures and for the timestamp
        // authorities, so both verdicts rest on one trust list.
        juce::StringArray command { "osslsigncode", "verify", "-CAfile", ca, "-TSA-CAfile", ca };
        // osslsigncode insists on the revocation list a certificate names; give it one that revokes nothing.
        if (file.getFileName() == "crl-point.exe")
            command.addArray ({ "-CRLfile", fixtures.getChildFile ("crl/empty.crl").getFullPathName() });
        command.addArray ({ "-in", file.getFullPathName() });
        const int verdict = testenv::runCommand (command);
        ASSERT_GE (verdict, 0);
        // An exit status of 0 from osslsigncode is its acceptance. The check must agree with it
        // exactly, in both directions.
        EXPECT_EQ (verifyFile (file).trusted, verdict == 0);
        ++judged;
    }
    // A floor of 22 judged files means an empty or partial fixture folder fails the test instead
    // of passing with little checked.
    EXPECT_GE (judged, 22);
}

TEST (Authenticode, ReadsTheFirstSignersCommonNameOfPe32AndPe32Plus)
{
    const auto& fixtures = testenv::signedFixtures();
    for (auto name : { "vanto.exe", "vanto32.exe", "vanto-chain.exe", "expired-stamped.exe", "expired-legacy-stamped.exe" })
    {
        SCOPED_TRACE (name);
        const auto answer = verifyFile (fixtures.getChildFile (name));
        EXPECT_TRUE (answer.trusted);
        EXPECT_EQ (answer.signerName, "VANTO GmbH");
    }

    // The signer's common name is returned untrimmed, so a trailing blank in the certificate comes
    // back as it stands.
    const auto trailing = verifyFile (fixtures.getChildFile ("trailing-blank.exe"));
    EXPECT_TRUE (trailing.trusted);
    EXPECT_EQ (trailing.signerName, "VANTO GmbH ");
}

TEST (Authenticode, RevokedCertificateIsAcceptedSinceNothingChecksRevocation)
{
    const auto& fixtures = testenv::signedFixtures();
    const auto ca = testenv::signedFixturesCa().getFullPathName();
    const auto file = fixtures.getChildFile ("crl-point.exe");

    // With the list that revokes the certificate, osslsigncode refuses the file...
    EXPECT_NE (testenv::runCommand ({ "osslsigncode", "verify", "-CAfile", ca, "-CRLfile",
                                      fixtures.getChildFile ("crl/revoked.crl").getFullPathName(), "-in", file.getFullPathName() }), 0);
    // ...while the check, like Windows without revocation checks, accepts it offline.
    const auto answer = verifyFile (file);
    EXPECT_TRUE (answer.trusted);
    EXPECT_EQ (answer.signerName, "VANTO GmbH");
}

TEST (Authenticode, UntrustedAnswersCarryNoName)
{
    // A refusal carries an empty signer name even though the file names a signer.
    const auto answer = verifyFile (testenv::signedFixtures().getChildFile ("untrusted-ca.exe"));
    EXPECT_FALSE (answer.trusted);
    EXPECT_EQ (answer.signerName, "");
}

TEST (Authenticode, SystemStoreDoesNotTrustTheFixtureRoot)
{
    const auto path = testenv::signedFixtures().getChildFile ("vanto.exe").getFullPathName().toStdString();
    // Neither empty options nor a CA file that does not exist brings trust, so the fixture root is
    // never accepted through the system store.
    EXPECT_FALSE (platform::authenticode::verify (path, {}).trusted);
    EXPECT_FALSE (platform::authenticode::verify (path, { "/nonexistent/ca.pem" }).trusted);
}

TEST (Authenticode, MalformedFilesAreRefusedWithoutCrashOrOverRead)
{
    const auto& fixtures = testenv::signedFixtures();
    Mutator mutator;
    int trials = 0;

    for (auto name : { "vanto.exe", "vanto32.exe", "stamped.exe", "expired-legacy-stamped.exe" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock original;
        ASSERT_TRUE (fixtures.getChildFile (name).loadFileAsData (original));
        const Layout layout (original);
        const size_t size = original.getSize();
        // The unmodified file must verify first. Otherwise the refusals below would prove nothing.
        ASSERT_TRUE (mutator.verify (original, size).trusted);
        // The table must end exactly at the end of the file, which the truncation cuts below rely
        // on.
        ASSERT_EQ (layout.certTable + layout.certTableSize, size);

        // Every truncation loses part of the certificate table or the image.
        std::set<size_t> cuts;
        // The step is 1 + size/150, so a 3000-byte file is cut at every 21st byte, which gives 143
        // cuts.
        for (size_t n = 0; n < size; n += 1 + size / 150)
            cuts.insert (n);
        // Each header field and the start of the table also get cuts at their first 12 bytes,
        // where a partly present field is read.
        for (size_t key : { (size_t) 0x40, layout.peHeader, layout.optionalHeader, layout.certDirectory, layout.certTable })
            for (size_t d = 0; d < 12; ++d)
                if (key + d < size)
                    cuts.insert (key + d);
        // The last 23 bytes of the file are cut one by one.
        for (size_t d = 1; d < 24; ++d)
            cuts.insert (size - d);
        for (size_t n : cuts)
        {
            EXPECT_FALSE (mutator.verify (original, n).trusted) << "truncated to " << n;
            ++trials;
        }

        // Hostile values in every field that steers an offset or a length.
        const size_t fields[] = { 0x3c, layout.peHeader + 20, layout.optionalHeader, layout.certDirectory - 4 * 8 - 4,
                                  layout.certDirectory, layout.certDirectory + 4, layout.certTable, layout.certTable + 4,
                                  layout.certTable + 8, layout.certTable + 9, layout.certTable + 10, layout.certTable + 12 };
        // The values include zero, the largest 32-bit values, and the file's own size together
        // with its neighbours on either side, so offsets and lengths land just inside and just
        // outside the file.
        const uint32_t values[] = { 0, 1, 2, 4, 7, 8, 0x7f, 0x80, 0x81, 0x84, 0xff, 0xffff, 0x7fffffff, 0x80000000,
                                    0xffffffff, (uint32_t) size, (uint32_t) size + 1, (uint32_t) size - 1 };
        for (size_t field : fields)
        {
            for (uint32_t value : values)
            {
                juce::MemoryBlock bytes (original);
                write32 (bytes, field, value);
                // A value equal to the one already in the field is skipped, so each counted trial
                // really changes the file.
                if (bytes == original)
                    continue;
                const auto answer = mutator.verify (bytes, size);
                // A change before the table must be refused. A change inside it only has to be
                // read without a crash or an over-read.
                if (field < layout.certTable)
                {
                    EXPECT_FALSE (answer.trusted) << "field " << field << " = " << value;
                }
                ++trials;
            }
        }

        // Random damage, half of it aimed at the signature itself.
        juce::Random random (20261214);
        for (int i = 0; i < 300; ++i)
        {
            juce::MemoryBlock bytes (original);
            bool hashedByteChanged = false;
            const int changes = 1 + random.nextInt (6);
            for (int c = 0; c < changes; ++c)
            {
                // Half of the changes land inside the certificate table, where most of the parsing
                // happens. The others land anywhere in the file.
                const size_t at = random.nextBool() ? layout.certTable + (size_t) random.nextInt ((int) layout.certTableSize)
                                                    : (size_t) random.nextInt ((int) size);
                const char value = (char) random.nextInt (256);
                // A hashed byte counts only when it actually receives a different value. Changes
                // that touch only unhashed bytes may still verify.
                hashedByteChanged = hashedByteChanged || (layout.isHashed (at) && bytes[at] != value);
                bytes[at] = value;
            }
            const auto answer = mutator.verify (bytes, size);
            if (hashedByteChanged)
            {
                EXPECT_FALSE (answer.trusted) << "trial " << i;
            }
            ++trials;
        }
    }
    // More than 2000 trials across the four fixtures shows that none of the loops above was
    // skipped.
    EXPECT_GT (trials, 2000);
}
