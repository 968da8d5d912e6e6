// What the Win32 tests of the platform layer need beside GoogleTest: starting a command line and
// setting this process's environment, both through Win32 itself.
#pragma once

#include <string>

namespace win32test
{
/** Runs a program line through the command processor and answers its exit code. */
int runCommand (const std::wstring& commandLine);

/** Sets (or with a null value removes) an environment variable of this process. */
void setEnvironment (const wchar_t* name, const wchar_t* value);
} // namespace win32test
