#include "platform/windows/smoke/SmokeCheck.h"

#include <cstdio>
#include <cstring>
#include <windows.h>

namespace smoke
{
void Context::expect (bool condition, const std::string& what)
{
    std::printf ("  %s %s\n", condition ? "ok  " : "FAIL", what.c_str());
    if (! condition)
        ++failures;
}

std::vector<Check>& registry()
{
    static std::vector<Check> checks;
    return checks;
}

int runCommand (const std::wstring& commandLine)
{
    std::wstring line = commandLine;
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};

    if (! CreateProcessW (nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;

    WaitForSingleObject (process.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess (process.hProcess, &code);
    CloseHandle (process.hThread);
    CloseHandle (process.hProcess);
    return (int) code;
}

void setEnvironment (const wchar_t* name, const wchar_t* value)
{
    SetEnvironmentVariableW (name, value);
}
} // namespace smoke

// With a check's name as its argument the program runs that check alone (each is its own CTest
// entry, so one failing check never hides another); without one it runs them all.
int main (int argc, char** argv)
{
    const char* only = argc > 1 ? argv[1] : nullptr;
    int failures = 0;
    int ran = 0;
    for (auto& check : smoke::registry())
    {
        if (only != nullptr && std::strcmp (only, check.name) != 0)
            continue;
        std::printf ("%s\n", check.name);
        smoke::Context ctx;
        check.run (ctx);
        failures += ctx.failures;
        ++ran;
    }

    if (ran == 0)
    {
        std::printf ("windows smoke: no check named \"%s\"\n", only != nullptr ? only : "");
        return 2;
    }
    std::printf ("windows smoke: %d checks, %d failed expectations\n", ran, failures);
    return failures == 0 ? 0 : 1;
}
