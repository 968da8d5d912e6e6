#include "platform/AppDataFolder.h"
#include "platform/windows/smoke/SmokeCheck.h"

PLATFORM_SMOKE_CHECK ("local application data folder")
{
    const auto folder = platform::localAppDataFolder();
    ctx.expect (folder.has_value(), "the known folder is found");
    ctx.expect (folder && folder->size() > 3 && (*folder)[1] == ':', "it is an absolute drive path: " + folder.value_or (""));
    ctx.expect (folder && folder->find ("AppData\\Local") != std::string::npos, "it is the local, not the roaming folder");
}
