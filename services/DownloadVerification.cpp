/*
 * Computes a file's SHA-256 text and checks its publisher signature, read from the file or from a
 * digest taken as the file arrived; signatureOutcome turns the platform's trust and signer name
 * into a verdict and a sentence for the user.
 */
#include "services/DownloadVerification.h"

#include "platform/CodeSignature.h"
#include "platform/CodeSignatureDigest.h"
#include "platform/FileDigest.h"
#include "services/TextFromBytes.h"

namespace dock
{
juce::String fileSha256Hex (const juce::File& file)
{
    if (auto digest = platform::fileSha256Hex (file.getFullPathName().toStdString()))
        return juce::String (digest->c_str());
    return {};
}

SignatureResult signatureOutcome (bool trusted, const juce::String& signerName, const juce::String& expectedPublisher)
{
    // An untrusted signature, or one with no signer name, is refused before any names are
    // compared.
    if (! trusted || signerName.isEmpty())
        return { false, signatureTexts::notFromVanto };

    if (signerName != expectedPublisher)
        return { false, signatureTexts::anotherPublisherPrefix + signerName + signatureTexts::anotherPublisherSuffix };

    return { true, signatureTexts::signedByVanto };
}

SignatureResult verifyPublisherSignature (const juce::File& file, const juce::String& expectedPublisher)
{
    return verifyPublisherSignature (file, expectedPublisher, nullptr);
}

SignatureResult verifyPublisherSignature (const juce::File& file, const juce::String& expectedPublisher,
                                          const platform::CodeSignatureDigest* arrived)
{
    const auto path = file.getFullPathName().toStdString();
    const auto signature = arrived != nullptr ? arrived->verify (path) : platform::verifyCodeSignature (path);
    // A signer name that is not valid UTF-8 becomes empty, so it gets the first refusal in
    // signatureOutcome.
    return signatureOutcome (signature.trusted, textFromUtf8 (signature.signerName).value_or (juce::String()), expectedPublisher);
}
} // namespace dock
