/*
 * Shows a file in the desktop's file manager. A detached worker thread asks the
 * org.freedesktop.FileManager1 service, over a private session-bus connection, to show the item;
 * when that fails, it opens the file's folder with xdg-open. The caller waits only
 * fileManagerAnswerWaitMs for the answer, which travels through a shared promise so the worker can
 * still set it after the caller has returned.
 */
#include "platform/FileRevealer.h"

#include "platform/linux/ChildProcess.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gio/gio.h>

namespace platform
{
namespace
{
    const char* const fileManagerName = "org.freedesktop.FileManager1";
    const char* const fileManagerObject = "/org/freedesktop/FileManager1";
    constexpr int fileManagerCallTimeoutMs = 10000; // a file manager the bus starts first may take a while

    struct GObjectRelease
    {
        void operator() (gpointer object) const { g_object_unref (object); }
    };
    struct GVariantRelease
    {
        void operator() (GVariant* value) const { g_variant_unref (value); }
    };
    struct GErrorRelease
    {
        void operator() (GError* error) const { g_error_free (error); }
    };
    struct GFreeRelease
    {
        void operator() (gchar* text) const { g_free (text); }
    };

    std::string fileAddressOf (const std::string& path)
    {
        static const char hex[] = "0123456789ABCDEF";
        std::string address = "file://";
        for (const auto c : path)
        {
            const auto byte = (unsigned char) c;
            const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
                               || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
            if (plain)
                address += c;
            else
                address.append ({ '%', hex[byte >> 4], hex[byte & 15] });
        }
        return address;
    }

    // A path without a slash gives an empty string, which openFolder refuses; /name gives /.
    std::string folderOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        if (slash == std::string::npos)
            return {};
        return slash == 0 ? "/" : path.substr (0, slash);
    }

    /** A connection of our own to the session bus (the shared one would end the process when the
        bus goes away), or nothing. */
    std::unique_ptr<GDBusConnection, GObjectRelease> connectToSessionBus()
    {
        GError* failure = nullptr;
        std::unique_ptr<gchar, GFreeRelease> address (g_dbus_address_get_for_bus_sync (G_BUS_TYPE_SESSION, nullptr, &failure));
        std::unique_ptr<GError, GErrorRelease> addressError (failure);
        if (address == nullptr)
            return nullptr;

        // MESSAGE_BUS_CONNECTION makes the new connection register with the bus, which is needed
        // before calls to other names are routed.
        const auto flags = (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                   | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        std::unique_ptr<GDBusConnection, GObjectRelease> bus (
            g_dbus_connection_new_for_address_sync (address.get(), flags, nullptr, nullptr, &failure));
        // Any error is freed here; a failed connection comes back as null.
        std::unique_ptr<GError, GErrorRelease> connectionError (failure);
        return bus;
    }

    /** ShowItems with the file's address; true when the file manager answered without an error. */
    bool askFileManager (const std::string& path)
    {
        const auto bus = connectToSessionBus();
        if (bus == nullptr)
            return false;

        const auto address = fileAddressOf (path);
        const gchar* const addresses[] = { address.c_str(), nullptr };

        GError* failure = nullptr;
        // The (^ass) format sends the address list and an empty startup id.
        std::unique_ptr<GVariant, GVariantRelease> reply (
            g_dbus_connection_call_sync (bus.get(), fileManagerName, fileManagerObject, fileManagerName, "ShowItems",
                                         g_variant_new ("(^ass)", addresses, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                         fileManagerCallTimeoutMs, nullptr, &failure));
        std::unique_ptr<GError, GErrorRelease> callError (failure);

        // The private connection is closed explicitly before its last reference is dropped.
        g_dbus_connection_close_sync (bus.get(), nullptr, nullptr);
        return reply != nullptr;
    }

    bool openFolder (const std::string& folder)
    {
        if (folder.empty())
            return false;

        const auto child = linux_child::startWithArgument ("xdg-open", folder);
        if (! child)
            return false;

        // The background reaper keeps the opener from lingering as a zombie; its exit status is
        // never looked at.
        linux_child::reapWhenDone (*child);
        return true;
    }
} // namespace

bool showInFileManager (const std::string& path)
{
    // Only absolute paths are accepted, since the file address is built from the path as it is.
    if (path.empty() || path.front() != '/')
        return false;

    // The promise is shared with the detached thread, so it outlives this call when the wait below
    // times out.
    auto answer = std::make_shared<std::promise<bool>>();
    auto shown = answer->get_future();

    try
    {
        std::thread ([path, answer] { answer->set_value (askFileManager (path) || openFolder (folderOf (path))); }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread could be started, so nothing was asked.
        return false;
    }

    // A file manager that the bus has to start first answers late: the request goes on without us.
    if (shown.wait_for (std::chrono::milliseconds (fileManagerAnswerWaitMs)) != std::future_status::ready)
        return true;
    // Within the wait, the answer is whether either the file manager or the folder opener
    // succeeded.
    return shown.get();
}
} // namespace platform
