#include "tests/support/SessionBus.h"

#include "tests/support/OpenerStandIn.h"

#include <cstdlib>

namespace testenv
{
namespace
{
const char* const busVariable = "DBUS_SESSION_BUS_ADDRESS";

/** The first line a process prints (without its line break); empty when it prints none. */
juce::String firstLineOf (juce::ChildProcess& process)
{
    std::string line;
    char c = 0;
    // Reads one byte at a time and stops at the first line break, so nothing past that line is
    // used up. It blocks until the child prints or closes its output.
    while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
        line += c;
    return juce::String (juce::CharPointer_UTF8 (line.c_str()));
}

void stop (juce::ChildProcess& process)
{
    if (process.isRunning())
    {
        process.kill();
        // Waits up to 30 s for the killed process to end.
        process.waitForProcessToFinish (30000);
    }
}
} // namespace

PrivateSessionBus::PrivateSessionBus (const juce::File& folder)
{
    folder.createDirectory();
    const auto configuration = folder.getChildFile ("session.conf");
    // The bus listens on a socket in the test's folder. The default policy lets any client own any
    // name and eavesdrop.
    configuration.replaceWithText (
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=" + folder.getFullPathName() + "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n");

    // --nofork keeps the daemon as this object's own child, so killing it ends the bus.
    // --print-address writes the bus address to standard output.
    if (! daemon.start (juce::StringArray { "dbus-daemon", "--config-file=" + configuration.getFullPathName(), "--nofork",
                                            "--print-address" },
                        juce::ChildProcess::wantStdOut))
        return;

    // Printed once the daemon listens.
    address = firstLineOf (daemon).trim();
    // Without an address, isRunning is false and the environment is left unchanged.
    if (address.isEmpty())
        return;

    // Both whether the variable existed and its value are saved, so the destructor can unset it or
    // restore it exactly.
    const auto* saved = std::getenv (busVariable);
    hadAddress = saved != nullptr;
    savedAddress = hadAddress ? juce::String (saved) : juce::String();
    setenv (busVariable, address.toRawUTF8(), 1);
}

PrivateSessionBus::~PrivateSessionBus()
{
    // Only a constructor that got an address changed the variable, so only then is it restored.
    if (isRunning())
    {
        if (hadAddress)
            setenv (busVariable, savedAddress.toRawUTF8(), 1);
        else
            unsetenv (busVariable);
    }
    stop (daemon);
}

FileManagerStandIn::FileManagerStandIn (const juce::File& record, bool refusing)
{
    juce::StringArray command { PLUGDOCK_FILE_MANAGER_STAND_IN, record.getFullPathName() };
    if (refusing)
        command.add ("refuse");

    // Ready only when the helper starts and its first output line is exactly "ready".
    ready = process.start (command, juce::ChildProcess::wantStdOut) && firstLineOf (process) == "ready";
}

FileManagerStandIn::~FileManagerStandIn()
{
    stop (process);
}

FileManagerCall fileManagerCallIn (const juce::File& record)
{
    const auto bytes = bytesOf (record);
    std::vector<std::string> fields;
    for (size_t start = 0;;)
    {
        const auto end = bytes.find ('\0', start);
        // substr with npos takes the rest, so a trailing NUL produces an empty last field.
        fields.push_back (bytes.substr (start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    FileManagerCall call;
    // A missing file yields one empty field, so the call comes back with an empty method.
    if (fields.size() < 3)
        return call;

    call.method = fields[1];
    call.startupId = fields[2];
    // Fields are read in address/path pairs. i + 1 < size drops a last field that has no partner.
    for (size_t i = 3; i + 1 < fields.size(); i += 2)
    {
        call.addresses.push_back (fields[i]);
        call.paths.push_back (fields[i + 1]);
    }
    return call;
}
} // namespace testenv
