// Owning handles for the libcrypto objects of the Authenticode check.
#pragma once

#include <openssl/bio.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace platform::authenticode
{
// Lets std::unique_ptr use a libcrypto free function, chosen at compile time, as its deleter.
template <typename T, void (*Free) (T*)>
struct OpenSslFree
{
    void operator() (T* p) const { Free (p); }
};

// Frees every certificate in the list, then the list itself.
inline void freeCertificateList (STACK_OF (X509) * list) { sk_X509_pop_free (list, X509_free); }
// Frees the list but not its certificates, for lists whose certificates another object owns.
inline void freeListOnly (STACK_OF (X509) * list) { sk_X509_free (list); }
// Frees the whole chain of BIOs linked to this one.
inline void freeBio (BIO* bio) { BIO_free_all (bio); }

using Pkcs7Ptr = std::unique_ptr<PKCS7, OpenSslFree<PKCS7, PKCS7_free>>;
using SignerInfoPtr = std::unique_ptr<PKCS7_SIGNER_INFO, OpenSslFree<PKCS7_SIGNER_INFO, PKCS7_SIGNER_INFO_free>>;
using StorePtr = std::unique_ptr<X509_STORE, OpenSslFree<X509_STORE, X509_STORE_free>>;
using StoreContextPtr = std::unique_ptr<X509_STORE_CTX, OpenSslFree<X509_STORE_CTX, X509_STORE_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, OpenSslFree<BIO, freeBio>>;
using TstInfoPtr = std::unique_ptr<TS_TST_INFO, OpenSslFree<TS_TST_INFO, TS_TST_INFO_free>>;
using TsVerifyPtr = std::unique_ptr<TS_VERIFY_CTX, OpenSslFree<TS_VERIFY_CTX, TS_VERIFY_CTX_free>>;
using CertificateListPtr = std::unique_ptr<STACK_OF (X509), OpenSslFree<STACK_OF (X509), freeCertificateList>>;
using BorrowedListPtr = std::unique_ptr<STACK_OF (X509), OpenSslFree<STACK_OF (X509), freeListOnly>>;
} // namespace platform::authenticode
