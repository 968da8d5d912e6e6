/*
 * Verifies the timestamp attached to an Authenticode signer. It tries an RFC 3161 token first and
 * looks at the older PKCS#9 countersignature only when no token is present. Both paths decode the
 * unsigned attribute's bytes, check that the stamp covers the signer's encrypted digest, and judge
 * the stamping authority against a store from makeTrustStore at the stamped moment; the legacy
 * path does that chain check itself through chainIsTrusted. Any failure along either path gives an
 * invalid stamp, while a signer with neither attribute gives the default Timestamp of kind none.
 */
#include "platform/linux/AuthenticodeTimestamp.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <string>

namespace platform::authenticode
{
namespace
{
    const char* const rfc3161TimestampOid = "1.3.6.1.4.1.311.3.3.1";

    using ObjectPtr = std::unique_ptr<ASN1_OBJECT, OpenSslFree<ASN1_OBJECT, ASN1_OBJECT_free>>;

    /** The single value of the signer's unsigned attribute of that type; null when there is none. */
    const ASN1_TYPE* unsignedAttribute (PKCS7_SIGNER_INFO* signer, const ASN1_OBJECT* wanted)
    {
        // Only the first attribute of the wanted type is looked at. One with no values gives null,
        // which readTimestamp treats like an absent stamp. A null type, as when OBJ_txt2obj fails,
        // matches nothing.
        const STACK_OF (X509_ATTRIBUTE)* attributes = PKCS7_get_attributes (signer);
        for (int i = 0; wanted != nullptr && i < X509at_get_attr_count (attributes); ++i)
        {
            X509_ATTRIBUTE* attribute = X509at_get_attr (attributes, i);
            if (OBJ_cmp (X509_ATTRIBUTE_get0_object (attribute), wanted) == 0)
                return X509_ATTRIBUTE_count (attribute) >= 1 ? X509_ATTRIBUTE_get0_type (attribute, 0) : nullptr;
        }
        return nullptr;
    }

    // Both kinds of stamp are carried as a SEQUENCE value; anything else gives null, which
    // readTimestamp turns into an invalid stamp.
    const ASN1_STRING* sequenceOf (const ASN1_TYPE* value)
    {
        return value != nullptr && value->type == V_ASN1_SEQUENCE ? value->value.sequence : nullptr;
    }

    Timestamp invalid() { return { Timestamp::Kind::invalid, 0 }; }

    // The token is a signed PKCS#7 whose content is a TSTInfo. Its genTime becomes both the result
    // and the moment at which the authority's chain is judged, so a certificate that expired after
    // stamping still verifies.
    Timestamp rfc3161Stamp (const ASN1_STRING* encoded, PKCS7* signature, PKCS7_SIGNER_INFO* signer, const Options& options)
    {
        const unsigned char* p = ASN1_STRING_get0_data (encoded);
        Pkcs7Ptr token (d2i_PKCS7 (nullptr, &p, ASN1_STRING_length (encoded)));
        if (token == nullptr || ! PKCS7_type_is_signed (token.get()))
            return invalid();

        TstInfoPtr info (PKCS7_to_TS_TST_INFO (token.get()));
        const auto stamped = info != nullptr ? asTime (TS_TST_INFO_get_time (info.get())) : std::nullopt;
        if (! stamped)
            return invalid();

        auto store = makeTrustStore (options);
        if (store == nullptr)
            return invalid();
        X509_VERIFY_PARAM_set_time (X509_STORE_get0_param (store.get()), *stamped);

        TsVerifyPtr context (TS_VERIFY_CTX_new());
        if (context == nullptr)
            return invalid();
        // Three checks are asked for: the token's version, its signature with the signer's chain
        // against the store, and its message imprint against the data set below.
        TS_VERIFY_CTX_set_flags (context.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_DATA);
        TS_VERIFY_CTX_set_store (context.get(), store.release()); // the context owns what it is given

        // Certificates carried by the outer signature are offered as untrusted intermediates; the
        // context gets its own references, so the outer structure keeps its own.
        if (STACK_OF (X509)* outerCertificates = signature->d.sign->cert)
            TS_VERIFY_CTX_set_certs (context.get(), X509_chain_up_ref (outerCertificates));

        // The token's imprint is the digest of the signer's signature value.
        const ASN1_OCTET_STRING* value = signer->enc_digest;
        BIO* data = BIO_new_mem_buf (ASN1_STRING_get0_data (value), ASN1_STRING_length (value));
        if (data == nullptr)
            return invalid();
        // From here the context owns the memory BIO, which reads the signer's bytes in place.
        TS_VERIFY_CTX_set_data (context.get(), data);

        if (TS_RESP_verify_token (context.get(), token.get()) != 1)
            return invalid();
        return { Timestamp::Kind::valid, *stamped };
    }

    // The counter-signer's certificate is found among the outer signature's certificates by issuer
    // and serial, and its signingTime attribute gives the stamped moment; both time encodings are
    // accepted.
    Timestamp legacyStamp (const ASN1_STRING* encoded, PKCS7* signature, PKCS7_SIGNER_INFO* signer, const Options& options)
    {
        const unsigned char* p = ASN1_STRING_get0_data (encoded);
        SignerInfoPtr counter (d2i_PKCS7_SIGNER_INFO (nullptr, &p, ASN1_STRING_length (encoded)));
        if (counter == nullptr || counter->issuer_and_serial == nullptr || counter->digest_alg == nullptr)
            return invalid();

        X509* authority = X509_find_by_issuer_and_serial (signature->d.sign->cert, counter->issuer_and_serial->issuer,
                                                          counter->issuer_and_serial->serial);
        const ASN1_TYPE* signingTime = PKCS7_get_signed_attribute (counter.get(), NID_pkcs9_signingTime);
        if (authority == nullptr || signingTime == nullptr
            || (signingTime->type != V_ASN1_UTCTIME && signingTime->type != V_ASN1_GENERALIZEDTIME))
            return invalid();

        // Each member of the ASN1_TYPE union points to an ASN1_STRING, so reading it as utctime
        // also serves a GeneralizedTime.
        const auto stamped = asTime (signingTime->value.utctime);
        const EVP_MD* md = EVP_get_digestbyobj (counter->digest_alg->algorithm);
        if (! stamped || md == nullptr)
            return invalid();

        // The countersignature signs the digest of the signer's signature value.
        BioPtr digesting (BIO_new (BIO_f_md()));
        const ASN1_OCTET_STRING* value = signer->enc_digest;
        BIO* source = BIO_new_mem_buf (ASN1_STRING_get0_data (value), ASN1_STRING_length (value));
        if (digesting == nullptr || source == nullptr || BIO_set_md (digesting.get(), md) != 1)
        {
            BIO_free (source);
            return invalid();
        }
        BIO_push (digesting.get(), source);
        unsigned char sink[256];
        // Reading the source to its end through the digest BIO leaves the finished digest in that
        // BIO. There PKCS7_signatureVerify compares it with the counter-signer's message digest
        // attribute before checking the signature with the authority's key.
        while (BIO_read (digesting.get(), sink, sizeof (sink)) > 0) {}

        if (PKCS7_signatureVerify (digesting.get(), signature, counter.get(), authority) != 1)
            return invalid();

        auto store = makeTrustStore (options);
        // The authority must chain to a trusted root at the stamped moment and carry time-stamping
        // usage.
        if (store == nullptr || ! chainIsTrusted (store.get(), authority, signature->d.sign->cert, *stamped, XKU_TIMESTAMP))
            return invalid();
        return { Timestamp::Kind::valid, *stamped };
    }
} // namespace

std::optional<time_t> asTime (const ASN1_TIME* time)
{
    // ASN1_TIME_to_tm accepts both UTCTime and GeneralizedTime; timegm reads the fields as UTC, so
    // no local zone or daylight rule shifts the result.
    struct tm parts {};
    if (time == nullptr || ASN1_TIME_to_tm (time, &parts) != 1)
        return std::nullopt;
    return timegm (&parts);
}

StorePtr makeTrustStore (const Options& options)
{
    StorePtr store (X509_STORE_new());
    if (store == nullptr)
        return nullptr;

    // An empty caFile means the system's default certificate locations; otherwise only that file
    // is loaded. A load that fails gives no store at all rather than an empty one.
    const int loaded = options.caFile.empty() ? X509_STORE_set_default_paths (store.get())
                                              : X509_STORE_load_file (store.get(), options.caFile.c_str());
    return loaded == 1 ? std::move (store) : nullptr;
}

bool chainIsTrusted (X509_STORE* store, X509* leaf, STACK_OF (X509) * untrusted, time_t at, uint32_t requiredUsage)
{
    StoreContextPtr context (X509_STORE_CTX_new());
    if (context == nullptr || X509_STORE_CTX_init (context.get(), store, leaf, untrusted) != 1)
        return false;

    // OpenSSL has no code-signing purpose: build the chain for any purpose, check usage below.
    X509_STORE_CTX_set_purpose (context.get(), X509_PURPOSE_ANY);
    // Validity periods are then checked at the given moment instead of the current clock.
    X509_STORE_CTX_set_time (context.get(), 0, at);
    if (X509_verify_cert (context.get()) != 1)
        return false;

    STACK_OF (X509)* chain = X509_STORE_CTX_get0_chain (context.get());
    // The leaf at index 0 must list the required usage. Above it, a certificate without a usage
    // list is unrestricted, and one with a list must include the required usage or any usage. With
    // XKU_TIMESTAMP required, an intermediate listing only server authentication refuses the
    // chain.
    for (int i = 0; i < sk_X509_num (chain); ++i)
    {
        X509* certificate = sk_X509_value (chain, i);
        const bool hasUsageList = (X509_get_extension_flags (certificate) & EXFLAG_XKUSAGE) != 0;
        const uint32_t usage = X509_get_extended_key_usage (certificate);

        if (i == 0 && ! (hasUsageList && (usage & requiredUsage) != 0))
            return false;
        if (i > 0 && hasUsageList && (usage & (requiredUsage | XKU_ANYEKU)) == 0)
            return false;
    }
    return true;
}

Timestamp readTimestamp (PKCS7* signature, PKCS7_SIGNER_INFO* signer, const Options& options)
{
    // A stamp that is there but cannot be verified refuses the signature; it is never skipped.
    const ObjectPtr rfc3161Timestamp (OBJ_txt2obj (rfc3161TimestampOid, 1));
    // When a token is present, the legacy countersignature is not consulted, even if the token
    // fails.
    if (const auto* token = unsignedAttribute (signer, rfc3161Timestamp.get()))
        return sequenceOf (token) != nullptr ? rfc3161Stamp (sequenceOf (token), signature, signer, options) : invalid();

    if (const auto* counter = unsignedAttribute (signer, OBJ_nid2obj (NID_pkcs9_countersignature)))
        return sequenceOf (counter) != nullptr ? legacyStamp (sequenceOf (counter), signature, signer, options) : invalid();

    // Neither attribute is present: kind none, time 0.
    return {};
}
} // namespace platform::authenticode
