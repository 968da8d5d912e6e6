// The two checks the installer applies to a downloaded file before handing it to the user:
// its SHA-256 digest and its publisher's Authenticode signature. Stateless, no log lines,
// callable from any thread.
#pragma once

#include "services/JuceCore.h"

namespace platform
{
class CodeSignatureDigest;
}

namespace dock
{
/** The outcome of the publisher-signature check. */
struct SignatureResult
{
    bool ok = false;        // trusted, and the signer's common name is exactly the expected publisher
    juce::String message;   // one sentence for the user, set for every outcome
};

/** The user-facing sentences of the signature check. */
namespace signatureTexts
{
    inline const char* const signedByVanto = "Signed by VANTO";
    inline const char* const notFromVanto = "This file is not from VANTO - installation stopped";
    inline const char* const anotherPublisherPrefix = "Signed by another publisher (";
    inline const char* const anotherPublisherSuffix = ") - installation stopped";
} // namespace signatureTexts

/** The file's SHA-256 digest as 64 lower-case hexadecimal digits, or empty text when the file
    cannot be opened for reading (missing, a folder, no access). An empty file gives the digest
    of zero bytes. */
juce::String fileSha256Hex (const juce::File& file);

/** Accepts the file only when the platform trusts its Authenticode signature and the first
    signer's common name equals the expected publisher exactly (letter case and blanks count). */
SignatureResult verifyPublisherSignature (const juce::File& file, const juce::String& expectedPublisher);

/** The same check, taking what was computed from the file's bytes as they arrived (see
    GrowingFileDigest) where it still fits the file; nullptr: the check reads the file. */
SignatureResult verifyPublisherSignature (const juce::File& file, const juce::String& expectedPublisher,
                                          const platform::CodeSignatureDigest* arrived);

/** The outcome rule behind verifyPublisherSignature, given the platform's answer. */
SignatureResult signatureOutcome (bool trusted, const juce::String& signerName, const juce::String& expectedPublisher);
} // namespace dock
