#include "extension/tool_link_sender.h"

#include <gio/gio.h>

namespace quarrix {
namespace {

constexpr const char* serviceName = "com.velmora.Quarrix";
constexpr const char* objectPath = "/com/velmora/Quarrix";
// Starting the application through the bus can take a while on a cold disk; nobody waits on the
// reply, so a generous limit only keeps a late reply from being logged as an error.
constexpr int replyTimeout = 120'000;

struct PendingLink {
    std::string link;
    std::string workingFolder;
};

void onReply(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) g_variant_unref(reply);
    g_clear_error(&error);
}

void onBus(GObject*, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingLink*>(data);
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    g_clear_error(&error);
    if (connection) {
        GVariantBuilder arguments;
        g_variant_builder_init(&arguments, G_VARIANT_TYPE_STRING_ARRAY);
        g_variant_builder_add(&arguments, "s", pending->link.c_str());
        // No activation token: the job runs in the background and no window should come forward.
        g_dbus_connection_call(connection, serviceName, objectPath, serviceName, "Handle",
                               g_variant_new("(asss)", &arguments, pending->workingFolder.c_str(), ""), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, replyTimeout, nullptr, onReply, nullptr);
        g_object_unref(connection);
    }
    delete pending;
}

}  // namespace

void sendToolLink(std::string link, std::string workingFolder) {
    // Links are percent-encoded ASCII; a folder name that isn't UTF-8 can't travel as a bus
    // string, and the application never needs it for absolute paths.
    if (!g_utf8_validate(workingFolder.data(), static_cast<gssize>(workingFolder.size()), nullptr)) workingFolder = "/";
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, onBus, new PendingLink{std::move(link), std::move(workingFolder)});
}

}  // namespace quarrix
