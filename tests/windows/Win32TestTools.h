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

/** Holds a file open without FILE_SHARE_DELETE while the object lives: deleting it then fails
    with a sharing violation, as on Windows when another program has it open (Wine enforces this). */
class PinnedFile
{
public:
    explicit PinnedFile (const std::wstring& path);
    ~PinnedFile();
    PinnedFile (const PinnedFile&) = delete;
    PinnedFile& operator= (const PinnedFile&) = delete;

    /** Whether the file could be opened, and so is pinned. */
    bool holds() const;

private:
    void* handle;
};
} // namespace win32test
