#include "platform/linux/Authenticode.h"

#include "platform/linux/AuthenticodeTimestamp.h"
#include "platform/linux/DerReader.h"
#include "platform/linux/PeImage.h"
#include "platform/linux/StreamedImageDigest.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <string>

namespace platform::authenticode
{
namespace
{
    // 1.3.6.1.4.1.311.2.1.4, SpcIndirectDataContent, the content type of an Authenticode signature.
    const char* const indirectDataOid = "1.3.6.1.4.1.311.2.1.4";
    // 1.3.6.1.4.1.311.10.3.13, lifetime signing: the signature lives no longer than the certificate.
    const char* const lifetimeSigningOid = "1.3.6.1.4.1.311.10.3.13";
    // 1.3.6.1.4.1.311.2.1.15, SpcPeImageData: what the indirect data describes for a PE file.
    const unsigned char peImageDataOid[] = { 0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x0f };

    struct DigestAlgorithm
    {
        unsigned char oid[9];
        size_t oidLength;
        const EVP_MD* (*md)();
    };

    // The image digests Windows accepts (MD5 is refused there too).
    const DigestAlgorithm digestAlgorithms[] = {
        { { 0x2b, 0x0e, 0x03, 0x02, 0x1a }, 5, EVP_sha1 },
        { { 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01 }, 9, EVP_sha256 },
        { { 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02 }, 9, EVP_sha384 },
        { { 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03 }, 9, EVP_sha512 },
    };

    /** What SpcIndirectDataContent says: the bytes the signature covers and the image digest. */
    struct IndirectData
    {
        DerSpan signedBytes;   // the content inside the outer SEQUENCE header
        const EVP_MD* md = nullptr;
        DerSpan digest;
    };

    std::optional<IndirectData> readIndirectData (DerSpan encoded)
    {
        const auto outer = der::read (encoded, der::sequence);
        if (! outer)
            return std::nullopt;

        const auto attribute = der::read (outer->content, der::sequence);
        const auto attributeType = attribute ? der::read (attribute->content, der::objectIdentifier) : std::nullopt;
        if (! attributeType || ! attributeType->content.equals (peImageDataOid, sizeof (peImageDataOid)))
            return std::nullopt;

        const auto digestInfo = der::read (attribute->rest, der::sequence);
        const auto algorithm = digestInfo ? der::read (digestInfo->content, der::sequence) : std::nullopt;
        const auto algorithmOid = algorithm ? der::read (algorithm->content, der::objectIdentifier) : std::nullopt;
        const auto digest = algorithm ? der::read (algorithm->rest, der::octetString) : std::nullopt;
        if (! algorithmOid || ! digest)
            return std::nullopt;

        for (const auto& known : digestAlgorithms)
        {
            if (algorithmOid->content.equals (known.oid, known.oidLength)
                && digest->content.size == (size_t) EVP_MD_get_size (known.md()))
                return IndirectData { outer->content, known.md(), digest->content };
        }
        return std::nullopt;
    }

    bool hasOid (const ASN1_OBJECT* object, const char* oid)
    {
        char text[80] = {};
        const int length = OBJ_obj2txt (text, sizeof (text), object, 1);
        return length > 0 && (size_t) length < sizeof (text) && std::string (text) == oid;
    }

    /** The indirect-data content of an Authenticode signature, as DER. */
    std::optional<DerSpan> indirectDataContent (PKCS7* signature)
    {
        if (! PKCS7_type_is_signed (signature) || signature->d.sign == nullptr || signature->d.sign->contents == nullptr)
            return std::nullopt;

        PKCS7* content = signature->d.sign->contents;
        if (content->type == nullptr || ! hasOid (content->type, indirectDataOid) || content->d.other == nullptr
            || content->d.other->type != V_ASN1_SEQUENCE || content->d.other->value.sequence == nullptr)
            return std::nullopt;

        const ASN1_STRING* sequence = content->d.other->value.sequence;
        return DerSpan { ASN1_STRING_get0_data (sequence), (size_t) ASN1_STRING_length (sequence) };
    }

    /** Whether the certificate's extended key usage lists lifetime signing. */
    bool hasLifetimeSigning (X509* certificate)
    {
        auto* usages = static_cast<EXTENDED_KEY_USAGE*> (X509_get_ext_d2i (certificate, NID_ext_key_usage, nullptr, nullptr));
        bool found = false;
        for (int i = 0; usages != nullptr && i < sk_ASN1_OBJECT_num (usages); ++i)
            found = found || hasOid (sk_ASN1_OBJECT_value (usages, i), lifetimeSigningOid);
        EXTENDED_KEY_USAGE_free (usages);
        return found;
    }

    /** The first common name in the certificate's subject, UTF-8; empty when there is none. */
    std::string commonName (X509* certificate)
    {
        const X509_NAME* subject = X509_get_subject_name (certificate);
        const int index = X509_NAME_get_index_by_NID (subject, NID_commonName, -1);
        if (index < 0)
            return {};

        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8 (&utf8, X509_NAME_ENTRY_get_data (X509_NAME_get_entry (subject, index)));
        if (length < 0)
            return {};

        std::string name (reinterpret_cast<const char*> (utf8), (size_t) length);
        OPENSSL_free (utf8);
        // A name with an embedded NUL would read as a shorter one elsewhere: no name at all.
        return name.find ('\0') == std::string::npos ? name : std::string();
    }

    /** The image digest: the one taken while the file arrived when it fits, else read from the file. */
    std::optional<std::vector<unsigned char>> imageDigestOf (const PeImage& image, const StreamedImageDigest* arrived, const EVP_MD* md)
    {
        if (arrived != nullptr)
            if (auto digest = arrived->digestFor (image.getLayout(), image.getSize(), md))
                return digest;
        return image.imageDigest (md);
    }

    CodeSignature verifyImage (const PeImage& image, const Options& options, const StreamedImageDigest* arrived)
    {
        const auto signedData = image.firstSignedData();
        if (! signedData)
            return {};

        const unsigned char* p = signedData->data();
        Pkcs7Ptr signature (d2i_PKCS7 (nullptr, &p, (long) signedData->size()));
        if (signature == nullptr)
            return {};

        const auto content = indirectDataContent (signature.get());
        const auto indirect = content ? readIndirectData (*content) : std::nullopt;
        if (! indirect)
            return {};

        // The file's own bytes must be what was signed.
        const auto digest = imageDigestOf (image, arrived, indirect->md);
        if (! digest || digest->size() != indirect->digest.size
            || CRYPTO_memcmp (digest->data(), indirect->digest.data, digest->size()) != 0)
            return {};

        STACK_OF (PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info (signature.get());
        BorrowedListPtr signerCertificates (PKCS7_get0_signers (signature.get(), nullptr, 0));
        if (sk_PKCS7_SIGNER_INFO_num (signers) < 1 || signerCertificates == nullptr || sk_X509_num (signerCertificates.get()) < 1)
            return {};
        X509* signerCertificate = sk_X509_value (signerCertificates.get(), 0);

        auto store = makeTrustStore (options);
        if (store == nullptr)
            return {};

        // The signature over the indirect data; the chain is judged below, at the right moment.
        // PKCS7_verify copies a memory BIO it is given and loses that copy on some failures, so
        // the bytes reach it through a buffering filter instead.
        BioPtr signedBytes (BIO_new (BIO_f_buffer()));
        BIO* source = BIO_new_mem_buf (indirect->signedBytes.data, (int) indirect->signedBytes.size);
        if (signedBytes == nullptr || source == nullptr)
        {
            BIO_free (source);
            return {};
        }
        BIO_push (signedBytes.get(), source);
        if (PKCS7_verify (signature.get(), nullptr, store.get(), signedBytes.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
            return {};

        const auto stamp = readTimestamp (signature.get(), sk_PKCS7_SIGNER_INFO_value (signers, 0), options);
        if (stamp.kind == Timestamp::Kind::invalid)
            return {};
        // A valid stamp moves the judgement to the stamped moment, unless the certificate asks
        // for lifetime signing: then, as on Windows, it must still be valid now.
        const bool judgeAtStamp = stamp.kind == Timestamp::Kind::valid && ! hasLifetimeSigning (signerCertificate);
        const time_t at = judgeAtStamp ? stamp.time : std::time (nullptr);

        if (! chainIsTrusted (store.get(), signerCertificate, signature->d.sign->cert, at, XKU_CODE_SIGN))
            return {};

        return { true, commonName (signerCertificate) };
    }
} // namespace

CodeSignature verify (const std::string& path, const Options& options, const StreamedImageDigest* arrived)
{
    CodeSignature result;
    if (auto image = PeImage::open (path); image != nullptr && image->hasCertificateTable())
        result = verifyImage (*image, options, arrived);

    ERR_clear_error(); // leave this thread's error queue as it was found
    return result;
}
} // namespace platform::authenticode
