#include "platform/FileRevealer.h"

#include <gtest/gtest.h>

TEST (Win32FileRevealer, AFileThatIsNotThereIsNotShown)
{
    // The shell names no item for it: nothing is asked of Explorer, and COM is left as it was.
    EXPECT_FALSE (platform::showInFileManager ("C:\\plugdock-no-such-folder\\Bromvex-setup.exe"));
    EXPECT_FALSE (platform::showInFileManager (""));
}
