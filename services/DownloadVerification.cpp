#include "services/DownloadVerification.h"

#include "platform/CodeSignature.h"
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
    if (! trusted || signerName.isEmpty())
        return { false, signatureTexts::notFromVanto };

    if (signerName != expectedPublisher)
        return { false, signatureTexts::anotherPublisherPrefix + signerName + signatureTexts::anotherPublisherSuffix };

    return { true, signatureTexts::signedByVanto };
}

SignatureResult verifyPublisherSignature (const juce::File& file, const juce::String& expectedPublisher)
{
    const auto signature = platform::verifyCodeSignature (file.getFullPathName().toStdString());
    return signatureOutcome (signature.trusted, textFromUtf8 (signature.signerName).value_or (juce::String()), expectedPublisher);
}
} // namespace dock
