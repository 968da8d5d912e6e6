// A private D-Bus session bus and a stand-in file manager on it (tests/helpers/FileManagerStandIn.cpp),
// so that a test sees exactly what reached the file manager and nothing opens.
#pragma once

#include "services/JuceCore.h"

#include <string>
#include <vector>

namespace testenv
{
/** A session bus of the test's own: dbus-daemon with a configuration of its own in the folder (no
    service that the bus could start), named in DBUS_SESSION_BUS_ADDRESS for the object's life. */
class PrivateSessionBus
{
public:
    explicit PrivateSessionBus (const juce::File& folder);
    ~PrivateSessionBus();

    /** Whether the daemon started and told its address. */
    bool isRunning() const { return address.isNotEmpty(); }

private:
    juce::ChildProcess daemon;
    juce::String address;
    juce::String savedAddress;
    bool hadAddress = false;

    JUCE_DECLARE_NON_COPYABLE (PrivateSessionBus)
};

/** The stand-in file manager on the current session bus, owning org.freedesktop.FileManager1 for
    the object's life; it records each call it receives in the record file, and answers every call
    with an error when refusing. */
class FileManagerStandIn
{
public:
    FileManagerStandIn (const juce::File& record, bool refusing);
    ~FileManagerStandIn();

    /** Whether it owns the file manager's name. */
    bool isReady() const { return ready; }

private:
    juce::ChildProcess process;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (FileManagerStandIn)
};

/** One call as the stand-in recorded it. */
struct FileManagerCall
{
    std::string method;
    std::string startupId;
    std::vector<std::string> addresses; // as sent
    std::vector<std::string> paths;     // the paths those addresses name, as GLib reads them
};

/** The call in the record file, or an empty method when there is none. */
FileManagerCall fileManagerCallIn (const juce::File& record);
} // namespace testenv
