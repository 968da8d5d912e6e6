/*
 * Small Win32 helpers for the tests: starting a program and waiting for its exit code, changing
 * this process's environment, and holding a file open without delete sharing.
 */
#include "tests/windows/Win32TestTools.h"

#include <windows.h>

namespace win32test
{
int runCommand (const std::wstring& commandLine)
{
    // The line is copied because CreateProcessW needs a writable command-line buffer. With no
    // application name, the first token of the line names the program.
    std::wstring line = commandLine;
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};

    if (! CreateProcessW (nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;

    // The wait gives up after 60 seconds. A program still running then reports STILL_ACTIVE as its
    // code. If the code cannot be read at all, the preset 1 is answered; a start failure gives -1.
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

// Opens an existing file only, sharing read and write but not delete. A missing file leaves
// INVALID_HANDLE_VALUE, so holds() is false and the destructor closes nothing.
PinnedFile::PinnedFile (const std::wstring& path)
    : handle (CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr))
{
}

PinnedFile::~PinnedFile()
{
    if (holds())
        CloseHandle (handle);
}

bool PinnedFile::holds() const
{
    return handle != INVALID_HANDLE_VALUE;
}
} // namespace win32test
