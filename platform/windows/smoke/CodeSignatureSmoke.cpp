#include "platform/CodeSignature.h"
#include "platform/windows/smoke/SmokeCheck.h"
#include "platform/windows/WideText.h"

#include <windows.h>

// Wine's WinVerifyTrust accepts roots Windows would not, so only "not trusted" answers are
// checked here; trust itself is judged by the Linux tests on real signed files.
PLATFORM_SMOKE_CHECK ("code signature of unsigned files")
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW (nullptr, self, MAX_PATH);
    const auto unsignedProgram = platform::verifyCodeSignature (platform::windows::toUtf8 (self));
    ctx.expect (! unsignedProgram.trusted, "this unsigned program is not trusted");
    ctx.expect (unsignedProgram.signerName.empty(), "and has no signer name");

    const auto missing = platform::verifyCodeSignature ("C:\\plugdock-no-such-file.exe");
    ctx.expect (! missing.trusted && missing.signerName.empty(), "a missing file is not trusted");
}
