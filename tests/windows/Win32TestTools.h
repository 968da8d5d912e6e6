// A tiny self-registering check list for the Windows smoke program that runs under wine64.
// Each smoke/*.cpp file registers its checks with PLATFORM_SMOKE_CHECK; SmokeMain runs them all.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace smoke
{
struct Context
{
    int failures = 0;
    void expect (bool condition, const std::string& what);
};

struct Check
{
    const char* name;
    std::function<void (Context&)> run;
};

std::vector<Check>& registry();

struct Registrar
{
    Registrar (const char* name, std::function<void (Context&)> run) { registry().push_back ({ name, std::move (run) }); }
};

/** Runs a program line through the command processor and answers its exit code. */
int runCommand (const std::wstring& commandLine);

/** Sets (or with a null value removes) an environment variable of this process. */
void setEnvironment (const wchar_t* name, const wchar_t* value);
} // namespace smoke

#define PLATFORM_SMOKE_CONCAT2(a, b) a##b
#define PLATFORM_SMOKE_CONCAT(a, b) PLATFORM_SMOKE_CONCAT2 (a, b)
#define PLATFORM_SMOKE_CHECK(name)                                                                \
    static void PLATFORM_SMOKE_CONCAT (smokeCheck_, __LINE__) (smoke::Context&);                 \
    static smoke::Registrar PLATFORM_SMOKE_CONCAT (smokeRegistrar_, __LINE__) (name, PLATFORM_SMOKE_CONCAT (smokeCheck_, __LINE__)); \
    static void PLATFORM_SMOKE_CONCAT (smokeCheck_, __LINE__) (smoke::Context & ctx)
