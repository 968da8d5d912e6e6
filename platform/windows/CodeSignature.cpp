/*
 * Checks a file's signature with WinVerifyTrust, with no UI and no revocation checks. When the
 * file is trusted, it reads the common name of the first signer's certificate from the
 * verification state. The verify action keeps that state open so the name can be read. A second
 * call with the close action then releases it.
 */
#include "platform/CodeSignature.h"

#include "platform/windows/WideText.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace platform
{
namespace
{
    // The Windows 8 SDK's WINTRUST_DATA ends in pSignatureSettings; mingw-w64's header stops
    // before it. The trust provider reads cbStruct, so the full layout is given here.
    struct FullWintrustData
    {
        WINTRUST_DATA data;
        void* signatureSettings;
    };

#ifdef _WIN64
    // Only 64-bit builds check these sizes; other builds take the header's layout unchecked.
    static_assert (sizeof (WINTRUST_FILE_INFO) == 32, "WINTRUST_FILE_INFO layout");
    static_assert (sizeof (FullWintrustData) == 88, "WINTRUST_DATA layout");
#endif

    const char* const commonNameOid = "2.5.4.3";
    constexpr DWORD nameBufferUnits = 256;

    /** The common name of the first signer's own certificate, from a verified state. */
    std::string firstSignerCommonName (HANDLE stateData)
    {
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData (stateData);
        if (provider == nullptr)
            return {};

        // Index 0 is the first primary signer, not a counter-signer.
        CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain (provider, 0, FALSE, 0);
        if (signer == nullptr)
            return {};

        // The first certificate in the signer's chain is the signer's own.
        CRYPT_PROVIDER_CERT* certificate = WTHelperGetProvCertFromChain (signer, 0);
        if (certificate == nullptr || certificate->pCert == nullptr)
            return {};

        WCHAR name[nameBufferUnits] = {};
        // The return value is not checked; a certificate without that attribute leaves the zeroed
        // buffer, so the name is empty.
        CertGetNameStringW (certificate->pCert, CERT_NAME_ATTR_TYPE, 0, (void*) commonNameOid, name, nameBufferUnits);
        // Keeps the text terminated even when a long name fills all 256 units.
        name[nameBufferUnits - 1] = L'\0';
        return windows::toUtf8 (name);
    }
} // namespace

CodeSignature verifyCodeSignature (const std::string& path)
{
    const std::wstring widePath = windows::toWide (path);

    WINTRUST_FILE_INFO fileInfo {};
    fileInfo.cbStruct = sizeof (WINTRUST_FILE_INFO);
    fileInfo.pcwszFilePath = widePath.c_str();
    fileInfo.hFile = nullptr;
    fileInfo.pgKnownSubject = nullptr;

    FullWintrustData full {};
    WINTRUST_DATA& data = full.data;
    // The size of the whole record, so the provider also reads the null signatureSettings.
    data.cbStruct = sizeof (FullWintrustData);
    data.pPolicyCallbackData = nullptr;
    data.pSIPClientData = nullptr;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.hWVTStateData = nullptr;
    data.pwszURLReference = nullptr;
    // Any URL retrieval during chain building may use only cached data.
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    data.dwUIContext = 0;
    full.signatureSettings = nullptr;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust (nullptr, &action, &data);

    CodeSignature result;
    // Any nonzero status, unsigned or untrusted alike, gives trusted false and no signer name.
    result.trusted = status == 0;
    if (result.trusted)
        result.signerName = firstSignerCommonName (data.hWVTStateData);

    // Releases the verification state, whatever the outcome.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust (nullptr, &action, &data);

    return result;
}
} // namespace platform
