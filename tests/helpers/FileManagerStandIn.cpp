// A stand-in for the desktop's file manager on the session bus (DBUS_SESSION_BUS_ADDRESS): it owns
// org.freedesktop.FileManager1, prints "ready" once it does, and records every ShowItems call it
// receives, so that a test sees exactly what reached the file manager and nothing opens.
//
//   plugdock_file_manager_stand_in RECORD [refuse]
//
// RECORD gets, complete (written beside and renamed into place), the number of addresses, then
// after a NUL byte each: the start-up id, then every address followed by the path it names
// (GLib's reading of a file address, as file managers read them). With "refuse" every call is
// answered with an error.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
const char* const busName = "org.freedesktop.FileManager1";
const char* const objectPath = "/org/freedesktop/FileManager1";
const char* const interfaceXml =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='URIs' direction='in'/><arg type='s' name='StartupId' direction='in'/></method>"
    "<method name='ShowFolders'><arg type='as' name='URIs' direction='in'/><arg type='s' name='StartupId' direction='in'/></method>"
    "</interface></node>";

struct StandIn
{
    std::string record;
    bool refuse = false;
    GDBusNodeInfo* node = nullptr;
};

std::string pathOf (const char* address)
{
    gchar* path = g_filename_from_uri (address, nullptr, nullptr);
    std::string text = path != nullptr ? path : "(no path)";
    g_free (path);
    return text;
}

void writeRecord (const std::string& file, const std::string& content)
{
    const auto partial = file + ".partial";
    if (FILE* out = std::fopen (partial.c_str(), "wb"))
    {
        std::fwrite (content.data(), 1, content.size(), out);
        std::fclose (out);
        std::rename (partial.c_str(), file.c_str());
    }
}

void methodCalled (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                   GDBusMethodInvocation* invocation, gpointer data)
{
    auto& standIn = *static_cast<StandIn*> (data);

    GVariantIter* addresses = nullptr;
    const gchar* startupId = nullptr;
    g_variant_get (parameters, "(as&s)", &addresses, &startupId);

    std::string content = std::string (method) + '\0' + startupId;
    const gchar* address = nullptr;
    int count = 0;
    while (g_variant_iter_next (addresses, "&s", &address))
    {
        content += std::string (1, '\0') + address + '\0' + pathOf (address);
        ++count;
    }
    g_variant_iter_free (addresses);
    writeRecord (standIn.record, std::to_string (count) + '\0' + content);

    if (standIn.refuse)
        g_dbus_method_invocation_return_dbus_error (invocation, "org.freedesktop.DBus.Error.Failed", "refused");
    else
        g_dbus_method_invocation_return_value (invocation, nullptr);
}

const GDBusInterfaceVTable vtable = { methodCalled, nullptr, nullptr, {} };

void busAcquired (GDBusConnection* bus, const gchar*, gpointer data)
{
    auto& standIn = *static_cast<StandIn*> (data);
    g_dbus_connection_register_object (bus, objectPath, standIn.node->interfaces[0], &vtable, data, nullptr, nullptr);
}

void nameAcquired (GDBusConnection*, const gchar*, gpointer)
{
    std::printf ("ready\n");
    std::fflush (stdout);
}

void nameLost (GDBusConnection*, const gchar*, gpointer)
{
    std::fprintf (stderr, "the file manager's name could not be had, or the bus went away\n");
    std::exit (1);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;

    StandIn standIn;
    standIn.record = argv[1];
    standIn.refuse = argc > 2 && std::string (argv[2]) == "refuse";
    standIn.node = g_dbus_node_info_new_for_xml (interfaceXml, nullptr);

    GMainLoop* loop = g_main_loop_new (nullptr, FALSE);
    g_bus_own_name (G_BUS_TYPE_SESSION, busName, G_BUS_NAME_OWNER_FLAGS_NONE, busAcquired, nameAcquired, nameLost,
                    &standIn, nullptr);
    g_main_loop_run (loop);
    return 1;
}
