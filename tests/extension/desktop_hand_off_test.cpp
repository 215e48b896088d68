// The whole hand-off: the module's entry sends its link to a bus where the application isn't
// running yet; the bus starts the real program in the background from its service file, and the
// job makes its outputs beside the sources.
#include "support/nautilus_harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "support/patterned_picture.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

NautilusMenuItem* findEntry(GList* items, const std::string& title) {
    for (GList* link = items; link; link = link->next) {
        auto* item = NAUTILUS_MENU_ITEM(link->data);
        if (label(item) == title) return item;
        const Items children(submenuItems(item));
        if (NautilusMenuItem* found = findEntry(children.list(), title)) return found;
    }
    return nullptr;
}

// Stops the program the bus started, found by the name it owns.
void stopApplication() {
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!connection) return;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "com.velmora.Quarrix"), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) {
        guint32 pid = 0;
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    g_object_unref(connection);
}

TEST(DesktopHandOff, ToJpgStartsTheApplicationInTheBackgroundAndMakesTheJpgs) {
    ASSERT_TRUE(provider());
    const testing::TempFolder folder;
    const auto pictures = folder.folder("My Pictures");
    const std::string png = testing::patternedPicture(8, 6, false, image::Codec::Png);
    const std::vector<Fake> files = {{folder.file("My Pictures/été.png", png).string()},
                                     {folder.file("My Pictures/b.png", png).string()}};
    folder.file("services/com.velmora.Quarrix.service",
                std::string("[D-BUS Service]\nName=com.velmora.Quarrix\nExec=") + QUARRIX_BINARY + " --background\n");
    // The started program inherits these through the bus: no display, and none of the user's settings.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        setenv(name, folder.folder(std::string("home/") + name).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_add_service_dir(bus, (folder / "services").c_str());
    g_test_dbus_up(bus);
    {
        const Selection selection(files);
        const Items items(nautilus_menu_provider_get_file_items(provider(), selection.list()));
        NautilusMenuItem* toJpg = findEntry(items.list(), "to JPG");
        ASSERT_TRUE(toJpg);
        nautilus_menu_item_activate(toJpg);

        const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
        while (!(std::filesystem::exists(pictures / "été.jpg") && std::filesystem::exists(pictures / "b.jpg")) &&
               g_get_monotonic_time() < deadline)
            g_main_context_iteration(nullptr, FALSE), g_usleep(20'000);
        EXPECT_EQ(folder.entries("My Pictures"), (std::vector<std::string>{"b.jpg", "b.png", "été.jpg", "été.png"}));
        stopApplication();
    }
    g_test_dbus_down(bus);
    g_object_unref(bus);
}

}  // namespace
}  // namespace quarrix
