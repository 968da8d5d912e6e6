/*
 * Checks that the user's Downloads and profile folders are found, are absolute drive paths, and
 * that Downloads lies under the profile folder.
 */
#include "platform/DownloadsFolder.h"
#include "platform/windows/smoke/SmokeCheck.h"

PLATFORM_SMOKE_CHECK ("user's Downloads and profile folders")
{
    const auto downloads = platform::knownDownloadsFolder();
    ctx.expect (downloads.has_value(), "the known Downloads folder is found");
    // A drive path such as C:\Users has a colon at index 1 and is longer than three characters.
    ctx.expect (downloads && downloads->size() > 3 && (*downloads)[1] == ':', "it is an absolute drive path: " + downloads.value_or (""));
    ctx.expect (downloads && downloads->find ("Downloads") != std::string::npos, "it names the Downloads folder");

    const auto profile = platform::userProfileFolder();
    ctx.expect (profile.has_value(), "the profile folder is found");
    ctx.expect (profile && profile->size() > 3 && (*profile)[1] == ':', "it is an absolute drive path: " + profile.value_or (""));
    // This compares only the first profile-length characters of the Downloads path with the
    // profile path, as a prefix test.
    ctx.expect (profile && downloads && downloads->compare (0, profile->size(), *profile) == 0,
                "the Downloads folder lies in the profile folder");
}
