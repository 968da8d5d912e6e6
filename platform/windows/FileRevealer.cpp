#include "platform/FileRevealer.h"

#include "platform/windows/WideText.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

namespace platform
{
bool showInFileManager (const std::string& path)
{
    // The shell takes the empty path for the desktop.
    if (path.empty())
        return false;

    // The shell call needs COM on this thread; the message thread usually has it already (then
    // this adds one more use of it, undone below).
    const auto com = CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED);

    bool shown = false;
    if (auto* item = ILCreateFromPathW (windows::toWide (path).c_str()))
    {
        shown = SUCCEEDED (SHOpenFolderAndSelectItems (item, 0, nullptr, 0));
        ILFree (item);
    }

    if (SUCCEEDED (com))
        CoUninitialize();
    return shown;
}
} // namespace platform
