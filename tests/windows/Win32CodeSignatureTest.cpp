// Wine's WinVerifyTrust accepts roots Windows would not, so its trust verdict is never judged
// here: only "not trusted" for files without a signature, and that the signer's name is read
// without a crash when Wine does trust a file. Trust itself is tested on Linux. The programs come
// from make-smoke-programs.sh, named by PLUGDOCK_SMOKE_SIGNED and PLUGDOCK_SMOKE_UNSIGNED.
#include "platform/CodeSignature.h"
#include "platform/windows/WideText.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

namespace
{
std::string environment (const wchar_t* name)
{
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW (name, value, 1024);
    return length > 0 && length < 1024 ? platform::windows::toUtf8 (value) : std::string();
}
} // namespace

TEST (Win32CodeSignature, UnsignedFilesAreNotTrusted)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW (nullptr, self, MAX_PATH);
    const auto unsignedProgram = platform::verifyCodeSignature (platform::windows::toUtf8 (self));
    EXPECT_TRUE (! unsignedProgram.trusted) << "this unsigned program is not trusted";
    EXPECT_TRUE (unsignedProgram.signerName.empty()) << "and has no signer name";

    const auto missing = platform::verifyCodeSignature ("C:\\plugdock-no-such-file.exe");
    EXPECT_TRUE (! missing.trusted && missing.signerName.empty()) << "a missing file is not trusted";

    const auto unsignedPath = environment (L"PLUGDOCK_SMOKE_UNSIGNED");
    if (! unsignedPath.empty())
    {
        const auto answer = platform::verifyCodeSignature (unsignedPath);
        EXPECT_TRUE (! answer.trusted && answer.signerName.empty()) << "an unsigned PE32+ program is not trusted";
    }
}

TEST (Win32CodeSignature, SignedFileCarriesTheSignerOnlyWhenTrusted)
{
    const auto signedPath = environment (L"PLUGDOCK_SMOKE_SIGNED");
    if (signedPath.empty())
        GTEST_SKIP() << "PLUGDOCK_SMOKE_SIGNED names no signed program";

    const auto answer = platform::verifyCodeSignature (signedPath);
    std::printf ("  info Wine says %s, signer \"%s\"\n", answer.trusted ? "trusted" : "not trusted", answer.signerName.c_str());
    EXPECT_TRUE (answer.trusted ? answer.signerName == "VANTO GmbH" : answer.signerName.empty())
        << "a trusted answer carries the signer's common name, an untrusted one none";
}
