// Removing the installed copies of one of the maker's products: copies in the user's plug-in folder
// are deleted here; copies installed for all users are handed to the product's registered
// uninstaller, started with elevation, and looked at again afterwards. A system copy is never
// deleted by this program.
#pragma once

#include "services/PluginLocation.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dock
{
/** Outcomes of starting an uninstaller (runUninstaller and UninstallSystem::startElevated). */
namespace uninstallerRun
{
    constexpr int ran = 0;        // started and waited for (the wait may have run out)
    constexpr int refused = 1;    // the user refused the elevation prompt
    constexpr int notStarted = 2; // it did not start
} // namespace uninstallerRun

/** Limits of the uninstall. */
namespace uninstallLimits
{
    constexpr int uninstallerWaitMs = 300000; // how long a job waits for an uninstaller
    constexpr int poolTeardownMs = 30000;     // how long tear-down waits for a running job
} // namespace uninstallLimits

/** The three values of one uninstall registration (empty when unreadable or not text). */
struct UninstallEntry
{
    juce::String publisher;
    juce::String displayName;
    juce::String command; // QuietUninstallString
};

/** The registration found for a product; an empty command means none was found. */
struct UninstallRegistration
{
    juce::String displayName;
    juce::String command;
};

/** The operating-system operations the uninstall relies on. platformDefault() takes each from the
    platform layer; tests put in their own folders, registrations and uninstaller starts. */
struct UninstallSystem
{
    /** The plug-in folders a job scans. */
    std::function<std::vector<PluginFolder>()> pluginFolders;

    /** The sub-key names of the uninstall registrations, in enumeration order; nothing when the
        registrations cannot be opened. */
    std::function<std::optional<juce::StringArray>()> registrationNames;

    /** The values of one registration; nothing when it cannot be opened. */
    std::function<std::optional<UninstallEntry> (const juce::String& subKeyName)> readRegistration;

    /** Starts a program with parameters elevated and waits for it at most timeoutMs; answers one
        of uninstallerRun. */
    std::function<int (const juce::String& program, const juce::String& parameters, int timeoutMs)> startElevated;

    static UninstallSystem platformDefault();
};

/** The uninstall of one product: two entry points (a plan at once, a job on the uninstall pool)
    and their records. Keeps no state. */
struct Uninstall
{
    /** The copies of one product. */
    struct Plan
    {
        std::vector<juce::File> userCopies;   // removable bundles of scope User, in scan order
        std::vector<juce::File> systemCopies; // removable bundles of every other scope, in scan order
        juce::StringArray skipped;            // "<path> (<reason>)" per bundle that fails the guard
    };

    /** The outcome of one job. */
    struct Result
    {
        bool ok = false;        // a copy was removed and the elevation was not refused
        bool cancelled = false; // the user refused the uninstaller's elevation
        int removed = 0;        // user copies deleted plus system copies found gone
        juce::String message;   // one sentence for the user
        juce::StringArray failed; // copies still there (with notes), then the skipped notes
    };

    using Callback = std::function<void (Result)>;

    /** Which copies of the bundle identifier in these folders would be removed and which are left
        alone. Reads the file system only. */
    static Plan makePlan (const juce::String& bundleId, const std::vector<PluginFolder>& folders);

    /** Queues a job on the pool (which must exist) that removes the product's copies; called on
        the message thread, where the result reaches the callback. Never calls the callback itself. */
    static void start (std::unique_ptr<juce8::ThreadPool>& pool, const juce::String& bundleId,
                       const juce::String& displayName, Callback onFinished,
                       UninstallSystem system = UninstallSystem::platformDefault());

    /** The job: carries out the uninstall, then posts the result to the message thread. */
    static void run (const juce::String& bundleId, const juce::String& displayName, const Callback& onFinished,
                     const UninstallSystem& system = UninstallSystem::platformDefault());

    /** The job's work without the posting. */
    static Result carryOut (const juce::String& bundleId, const juce::String& displayName, const UninstallSystem& system);

    Uninstall() = delete;
};

/** Texts of the uninstall, shown to the user as they are. */
namespace uninstallTexts
{
    inline const char* const notThere = "not there any more";
    inline const char* const isLink = "is a link, not a plug-in";
    inline const char* const notBundle = "not a plug-in bundle";
    inline const char* const notInPluginFolder = "not in a plug-in folder";
    inline const char* const unreadable = "cannot be read";
    inline const char* const notMakers = "not a VANTO plug-in";

    inline const char* const nothingToRemove = "Nothing to remove";
    inline const char* const noRegistrationNote = " (no uninstaller registered)";
    inline const char* const noRegistration = "The system copy was not installed by a VANTO setup - remove it by hand";
    inline const char* const refused = "Cancelled - nothing was removed from the system folder";
    inline const char* const notStarted = "The uninstaller could not be started";
    inline const char* const stillThere = "The uninstaller ran, but a copy is still there";
    inline const char* const nothingRemoved = "Nothing was removed";
} // namespace uninstallTexts

/** The removability guard: true when the bundle may be removed; otherwise false with the reason
    (one of uninstallTexts) in `reason`, which is left as it was on true. */
bool checkBundleRemovable (const juce::File& bundle, const std::vector<PluginFolder>& folders, juce::String& reason);

/** The maker's registration whose display name is this product's (exactly, or followed by a blank
    and a version number), with a command; empty when there is none. */
UninstallRegistration findRegisteredUninstaller (const juce::String& displayName, const UninstallSystem& system);

/** Splits an uninstall command into its program (a leading quoted path, else the text before the
    first blank) and its trimmed parameters. */
void splitUninstallCommand (const juce::String& command, juce::String& program, juce::String& parameters);

/** Starts the command elevated and waits for it; answers one of uninstallerRun. */
int runUninstaller (const juce::String& command);
int runUninstaller (const juce::String& command, const UninstallSystem& system);

/** The uninstall pool: one thread named "vanto-uninstall". */
std::unique_ptr<juce8::ThreadPool> makeUninstallPool();

/** Tear-down of the pool: queued jobs are dropped (their callbacks never run), a running one gets
    poolTeardownMs to end, then the pool is deleted under its own rules. */
void deleteUninstallPool (std::unique_ptr<juce8::ThreadPool>& pool);
void deleteUninstallPool (std::unique_ptr<juce8::ThreadPool>& pool, int teardownMs);
} // namespace dock
