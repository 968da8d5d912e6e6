/*
 * Removes one product's installed plug-in bundles. makePlan scans the folders and puts each bundle
 * it finds, through checkBundleRemovable, into user copies, system copies or skipped notes.
 * carryOut deletes the user copies directly, then looks up the product's uninstall registration
 * and runs its command elevated, counting a system copy as removed only when it is gone
 * afterwards. start queues run on the single-thread pool, and run posts the Result back to the
 * message thread. Every operating-system step goes through the UninstallSystem functions, and an
 * empty function makes its step find nothing or start nothing.
 */
#include "services/Uninstall.h"

#include "platform/ElevatedProcess.h"
#include "platform/PathAttributes.h"
#include "platform/UninstallRegistry.h"
#include "services/AppInfo.h"
#include "services/PluginScan.h"
#include "services/TextFromBytes.h"

namespace dock
{
namespace
{
    // A registration sub-key is read only when its name ends with this text; every other name is
    // skipped before it is opened.
    const char* const registrationSuffix = "_is1";
    const char* const poolThreadName = "vanto-uninstall";

    bool pathExists (const juce::File& path)
    {
        // After the uninstaller returns, this existence test is the only evidence that a system
        // copy went away.
        return platform::pathAttributes (path.getFullPathName().toStdString()).exists;
    }

    bool isBundleName (const juce::String& fileName)
    {
        return fileName.endsWithIgnoreCase (".vst3") || fileName.endsWithIgnoreCase (".component");
    }

    // Only the bundle's direct parent is compared, so a bundle nested in a sub-folder of a plug-in
    // folder gets no folder. When folders repeat, the first match wins.
    const PluginFolder* findParentFolder (const juce::File& bundle, const std::vector<PluginFolder>& folders)
    {
        const auto parent = bundle.getParentDirectory();
        for (const auto& folder : folders)
            if (folder.folder == parent) // juce::File equality ignores case where the file system does
                return &folder;
        return nullptr;
    }

    /** The registered name is the product's own, or the product's followed by a blank and a digit
        ("Bromvex 2 2.1.0"); "Bromvex 2 Lite" and "Bromvex 20" are other products. */
    bool displayNameMatches (const juce::String& registered, const juce::String& wanted)
    {
        // With no product name, no registration may match, not even one with an empty display
        // name.
        if (wanted.isEmpty())
            return false;

        if (registered == wanted)
            return true;

        // For wanted "Abc" (length 3), next is 4: "Abc 2.1" has '2' at index 4 and matches, "Abc
        // Lite" has 'L' there and does not, and "Abc " fails the length test.
        const int next = wanted.length() + 1;
        return registered.startsWith (wanted + " ") && registered.length() > next
               && juce::CharacterFunctions::isDigit (registered[next]);
    }

    juce::String copiesRemovedMessage (const juce::String& displayName, int removed)
    {
        // With 1 the message reads "1 copy)", and with 3 it reads "3 copies)".
        return displayName + " removed (" + juce::String (removed) + (removed == 1 ? " copy)" : " copies)");
    }

    void deleteUserCopies (const Uninstall::Plan& plan, Uninstall::Result& result)
    {
        for (const auto& copy : plan.userCopies)
        {
            // A copy counts only when deleteRecursively reports success. Otherwise its bare path
            // goes to failed, with no note.
            if (copy.deleteRecursively (false)) // links inside the bundle are removed, never followed
                ++result.removed;
            else
                result.failed.add (copy.getFullPathName());
        }
    }

    /** Hands the system copies to the registered uninstaller; answers the message, or empty when
        the outcome sets none. */
    juce::String removeSystemCopies (const Uninstall::Plan& plan, const juce::String& displayName,
                                     const UninstallSystem& system, Uninstall::Result& result)
    {
        // The registration is found by display name, not by bundle identifier, and that one
        // command has to account for every system copy.
        const auto registration = findRegisteredUninstaller (displayName, system);
        if (registration.command.isEmpty())
        {
            // User copies that were already deleted stay counted, but every system copy is listed
            // with the note.
            for (const auto& copy : plan.systemCopies)
                result.failed.add (copy.getFullPathName() + uninstallTexts::noRegistrationNote);
            return uninstallTexts::noRegistration;
        }

        // On a refusal, system copies are neither counted nor listed as failed, and cancelled
        // forces ok to false even when user copies were deleted.
        switch (runUninstaller (registration.command, system))
        {
            case uninstallerRun::refused:
                result.cancelled = true;
                return uninstallTexts::refused;

            case uninstallerRun::ran:
            {
                // A ran outcome includes a wait that ran out, so a copy the uninstaller is still
                // removing shows up here as failed.
                bool anyLeft = false;
                for (const auto& copy : plan.systemCopies)
                {
                    if (pathExists (copy))
                    {
                        result.failed.add (copy.getFullPathName());
                        anyLeft = true;
                    }
                    else
                    {
                        ++result.removed;
                    }
                }
                // An empty message lets carryOut build the count message itself.
                return anyLeft ? juce::String (uninstallTexts::stillThere) : juce::String();
            }

            // Covers notStarted and any other value, and marks every system copy as failed.
            default:
                for (const auto& copy : plan.systemCopies)
                    result.failed.add (copy.getFullPathName());
                return uninstallTexts::notStarted;
        }
    }
} // namespace

//==============================================================================
UninstallSystem UninstallSystem::platformDefault()
{
    UninstallSystem system;
    // The folders are fetched when the job calls this function, on the pool thread, not when the
    // system is built.
    system.pluginFolders = [] { return getPluginFolders(); };

    system.registrationNames = []() -> std::optional<juce::StringArray> {
        const auto names = platform::uninstallRegistrationNames();
        if (! names)
            return std::nullopt;

        juce::StringArray list;
        // A name that textFromUtf8 cannot convert is left out, so its registration is never read.
        for (const auto& name : *names)
            if (auto text = textFromUtf8 (name))
                list.add (*text);
        return list;
    };

    system.readRegistration = [] (const juce::String& subKeyName) -> std::optional<UninstallEntry> {
        const auto values = platform::readUninstallRegistration (subKeyName.toStdString());
        if (! values)
            return std::nullopt;

        // A value that cannot be converted becomes empty. An empty command then makes
        // findRegisteredUninstaller pass over the entry.
        return UninstallEntry { textFromUtf8 (values->publisher).value_or (juce::String()),
                                textFromUtf8 (values->displayName).value_or (juce::String()),
                                textFromUtf8 (values->quietUninstallString).value_or (juce::String()) };
    };

    system.startElevated = [] (const juce::String& program, const juce::String& parameters, int timeoutMs) {
        // Every platform outcome other than waited or refused becomes notStarted.
        switch (platform::runElevatedAndWait (program.toStdString(), parameters.toStdString(), (unsigned int) timeoutMs))
        {
            case platform::ElevatedStart::waited:  return uninstallerRun::ran;
            case platform::ElevatedStart::refused: return uninstallerRun::refused;
            default:                               return uninstallerRun::notStarted;
        }
    };
    return system;
}

//==============================================================================
Uninstall::Plan Uninstall::makePlan (const juce::String& bundleId, const std::vector<PluginFolder>& folders)
{
    Plan plan;
    for (const auto& location : scanPluginFolders (folders, juce::StringArray (bundleId)))
    {
        juce::String reason;
        // Each scanned bundle is checked again; a failure becomes a note such as "/x/A.vst3 (is a
        // link, not a plug-in)".
        if (! checkBundleRemovable (location.path, folders, reason))
            plan.skipped.add (location.path.getFullPathName() + " (" + reason + ")");
        else if (location.scope == PluginScope::user)
            plan.userCopies.push_back (location.path);
        else
            plan.systemCopies.push_back (location.path);
    }
    return plan;
}

void Uninstall::start (std::unique_ptr<juce8::ThreadPool>& pool, const juce::String& bundleId,
                       const juce::String& displayName, Callback onFinished, UninstallSystem system)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (pool != nullptr);
    // In a release build a missing pool returns silently, and the callback is never called.
    if (pool == nullptr)
        return;

    // The strings are copied and the callback and system are moved into the job, so it does not
    // depend on the caller's objects.
    pool->addJob ([bundleId, displayName, onFinished = std::move (onFinished), system = std::move (system)] {
        run (bundleId, displayName, onFinished, system);
    });
}

void Uninstall::run (const juce::String& bundleId, const juce::String& displayName, const Callback& onFinished,
                     const UninstallSystem& system)
{
    const auto result = carryOut (bundleId, displayName, system);

    // The result is copied into the posted call, and an empty callback is skipped on the message
    // thread.
    juce::MessageManager::callAsync ([onFinished, result] {
        if (onFinished)
            onFinished (result);
    });
}

Uninstall::Result Uninstall::carryOut (const juce::String& bundleId, const juce::String& displayName,
                                       const UninstallSystem& system)
{
    // Without a pluginFolders function, no folders are scanned and the result is "Nothing to
    // remove".
    const auto plan = makePlan (bundleId, system.pluginFolders ? system.pluginFolders() : std::vector<PluginFolder>());

    Result result;
    if (plan.userCopies.empty() && plan.systemCopies.empty())
    {
        result.message = uninstallTexts::nothingToRemove;
        // Here failed holds only the skipped notes, and ok stays false.
        result.failed = plan.skipped;
        return result;
    }

    // User copies are deleted before the system step. If elevation is then refused, they stay
    // deleted but ok is false.
    deleteUserCopies (plan, result);

    juce::String message;
    // The registration is consulted only when there are system copies.
    if (! plan.systemCopies.empty())
        message = removeSystemCopies (plan, displayName, system, result);

    // The order of failed is copies still there first, then the skipped notes.
    result.failed.addArray (plan.skipped);
    // With 2 user copies deleted and the elevation refused, removed is 2, cancelled is true and ok
    // is false.
    result.ok = result.removed > 0 && ! result.cancelled;

    // A message from the system step wins. User copies deleted with no registration found gives ok
    // true but the noRegistration message.
    if (message.isNotEmpty())
        result.message = message;
    else
        result.message = result.ok ? copiesRemovedMessage (displayName, result.removed)
                                   : juce::String (uninstallTexts::nothingRemoved);
    return result;
}

//==============================================================================
bool checkBundleRemovable (const juce::File& bundle, const std::vector<PluginFolder>& folders, juce::String& reason)
{
    // The checks run in a fixed order, and the first one that fails sets the reason.
    const auto attributes = platform::pathAttributes (bundle.getFullPathName().toStdString());

    if (! attributes.exists)
    {
        reason = uninstallTexts::notThere;
        return false;
    }

    // The link test comes before the name test, so a link named like a bundle is rejected as a
    // link.
    if (attributes.isLink)
    {
        reason = uninstallTexts::isLink;
        return false;
    }

    if (! isBundleName (bundle.getFileName()))
    {
        reason = uninstallTexts::notBundle;
        return false;
    }

    const auto* folder = findParentFolder (bundle, folders);
    if (folder == nullptr)
    {
        reason = uninstallTexts::notInPluginFolder;
        return false;
    }

    PluginLocation location;
    // The bundle is read with its parent folder's format and scope.
    if (! readPluginBundle (bundle, folder->format, folder->scope, location))
    {
        reason = uninstallTexts::unreadable;
        return false;
    }

    // Removal is refused unless the identifier read from inside the bundle carries this program's
    // prefix.
    if (! location.bundleId.startsWith (bundleIdPrefix()))
    {
        reason = uninstallTexts::notMakers;
        return false;
    }

    return true;
}

UninstallRegistration findRegisteredUninstaller (const juce::String& displayName, const UninstallSystem& system)
{
    // If either lookup function is missing, no registration is found.
    if (! system.registrationNames || ! system.readRegistration)
        return {};

    const auto names = system.registrationNames();
    if (! names)
        return {};

    // The first registration in enumeration order that matches name and publisher exactly and has
    // a command wins; an entry with an empty command lets the search go on.
    for (const auto& name : *names)
    {
        if (! name.endsWith (registrationSuffix))
            continue;

        const auto entry = system.readRegistration (name);
        if (! entry)
            continue;

        if (displayNameMatches (entry->displayName, displayName) && entry->publisher == companyName
            && entry->command.isNotEmpty())
            return { entry->displayName, entry->command };
    }
    return {};
}

void splitUninstallCommand (const juce::String& command, juce::String& program, juce::String& parameters)
{
    program = {};
    parameters = {};

    // Example: a quoted path followed by " /S" gives the path without quotes and "/S". With no
    // closing quote, all the text after the opening quote becomes the program.
    if (command.startsWithChar ('"'))
    {
        const auto rest = command.substring (1);
        const int closing = rest.indexOfChar ('"');
        program = closing < 0 ? rest : rest.substring (0, closing);
        parameters = closing < 0 ? juce::String() : rest.substring (closing + 1).trim();
        return;
    }

    // An unquoted path that contains a blank keeps only its text before the first blank as the
    // program.
    const int blank = command.indexOfChar (' ');
    program = blank < 0 ? command : command.substring (0, blank);
    parameters = blank < 0 ? juce::String() : command.substring (blank + 1).trim();
}

int runUninstaller (const juce::String& command)
{
    return runUninstaller (command, UninstallSystem::platformDefault());
}

int runUninstaller (const juce::String& command, const UninstallSystem& system)
{
    juce::String program, parameters;
    splitUninstallCommand (command, program, parameters);

    // Only an absolute path to an existing file is started: a bare or relative name would be looked
    // up by the shell in folders of its own choosing, so the file checked would not be the one run.
    if (! juce::File::isAbsolutePath (program) || ! juce::File (program).existsAsFile())
        return uninstallerRun::notStarted;

    if (! system.startElevated)
        return uninstallerRun::notStarted;

    const int outcome = system.startElevated (program, parameters, uninstallLimits::uninstallerWaitMs);
    // Any other value from startElevated is reduced to notStarted, so callers only ever see the
    // three uninstallerRun values.
    return outcome == uninstallerRun::ran || outcome == uninstallerRun::refused ? outcome : uninstallerRun::notStarted;
}

//==============================================================================
std::unique_ptr<juce8::ThreadPool> makeUninstallPool()
{
    // With one thread, two uninstall jobs never run at the same time.
    return std::make_unique<juce8::ThreadPool> (juce8::ThreadPoolOptions {}.withNumberOfThreads (1).withThreadName (poolThreadName));
}

void deleteUninstallPool (std::unique_ptr<juce8::ThreadPool>& pool)
{
    deleteUninstallPool (pool, uninstallLimits::poolTeardownMs);
}

void deleteUninstallPool (std::unique_ptr<juce8::ThreadPool>& pool, int teardownMs)
{
    // A null pool is ignored, so a second tear-down does nothing.
    if (pool == nullptr)
        return;

    // The job never checks for interruption, so in effect this waits up to teardownMs for a
    // running uninstall to end.
    pool->removeAllJobs (true, teardownMs);
    pool.reset();
}
} // namespace dock
