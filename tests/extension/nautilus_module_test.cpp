// Loads the built Nautilus module the way Nautilus does (a type module that calls its entry
// points) and drives it with fake file-info objects, then checks what reaches a stand-in for
// the application on a private session bus.
#include "support/nautilus_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/tool_link.h"
#include "extension/menu_builder.h"
#include "support/menu_outline.h"

namespace quarrix {
namespace {

// The module's items in the same form as the builder's outline.
std::string outline(GList* items, const char* separator = " | ") {
    std::string text;
    for (GList* link = items; link; link = link->next) {
        auto* item = NAUTILUS_MENU_ITEM(link->data);
        if (!text.empty()) text += separator;
        text += label(item);
        const Items children(submenuItems(item));
        // Nested levels join with a comma, so " | " appears only between top-level items, as in
        // the builder's outline.
        if (children.list()) text += "[" + outline(children.list(), ", ") + "]";
    }
    return text;
}

// The module's "Quarrix" submenu as an outline, or nothing when it offers no menu.
std::optional<std::string> moduleOutline(const Items& items) {
    // Nothing offered is nullopt, so it can't be mistaken for a root item whose submenu is empty.
    if (!items.list()) return std::nullopt;
    EXPECT_EQ(g_list_length(items.list()), 1u);
    auto* root = NAUTILUS_MENU_ITEM(items.list()->data);
    EXPECT_EQ(label(root), "Quarrix");
    const Items children(submenuItems(root));
    return outline(children.list());
}

// Searches depth first and tests an item before its children, so the first match in menu order
// wins. No reference is taken for the caller, so the tests keep the searched list in scope while
// they use the result.
NautilusMenuItem* findEntry(GList* items, const std::string& title) {
    for (GList* link = items; link; link = link->next) {
        auto* item = NAUTILUS_MENU_ITEM(link->data);
        if (label(item) == title) return item;
        const Items children(submenuItems(item));
        if (NautilusMenuItem* found = findEntry(children.list(), title)) return found;
    }
    return nullptr;
}

TEST(NautilusModule, OffersTheBuildersMenuForLocalFiles) {
    ASSERT_TRUE(provider()) << "module did not load";
    struct Case {
        const char* name;
        std::vector<Fake> files;
    };
    // These are plain local paths, which lets the same string serve as the fake file's location
    // and as the path given to the builder.
    const Case cases[] = {
        {"png", {{"/p/a.png"}}},
        {"pdf", {{"/p/a.pdf"}}},
        {"svg", {{"/p/a.svg"}}},
        {"gif", {{"/p/a.gif"}}},
        {"json", {{"/p/a.json"}}},
        {"MD", {{"/p/README.MD"}}},
        {"txt", {{"/p/a.txt"}}},
        {"png and mp3", {{"/p/a.png"}, {"/p/b.mp3"}}},
        {"folder by its flag", {{"/p/photos.png", true}}},
        {"no extension", {{"/p/Makefile"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Selection selection(c.files);
        const Items items(nautilus_menu_provider_get_file_items(provider(), selection.list()));
        std::vector<SelectedItem> plain;
        // The folder flag is passed on along with the path: without it "/p/photos.png" would count
        // as a picture and the expected menu would be too short.
        for (const auto& fake : c.files) plain.push_back({fake.uri, fake.isDirectory});
        const auto expected = buildMenu(plain);
        // Guards the dereference below and makes sure that each case really has a menu to compare.
        ASSERT_TRUE(expected);
        EXPECT_EQ(moduleOutline(items), outline(*expected));
    }
}

TEST(NautilusModule, OffersNothingWithoutALocalPathOrASuitableFile) {
    ASSERT_TRUE(provider());
    struct Case {
        const char* name;
        std::vector<Fake> files;
    };
    // One remote file is enough to withhold the whole menu: "/p/a.png" alone would get one, but
    // not together with the sftp file.
    const Case cases[] = {
        {"unknown extension", {{"/p/a.qqqzz"}}},
        {"in the trash", {{"trash:///a.png"}}},
        {"recent files", {{"recent:///a.png"}}},
        {"local and remote together", {{"/p/a.png"}, {"sftp://host/b.png"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Selection selection(c.files);
        const Items items(nautilus_menu_provider_get_file_items(provider(), selection.list()));
        EXPECT_EQ(items.list(), nullptr);
    }
    // A null GList is GLib's empty list, so this is a selection of no files.
    const Items none(nautilus_menu_provider_get_file_items(provider(), nullptr));
    EXPECT_EQ(none.list(), nullptr);
    // A folder would normally show every group, so only its lack of a local path can keep this
    // menu away.
    const Selection trash({{"trash:///", true}});
    const Items background(nautilus_menu_provider_get_background_items(provider(), trash.first()));
    EXPECT_EQ(background.list(), nullptr);
}

// --- the hand-off, to a stand-in for the application on a private bus ----------------------

constexpr const char* interfaceXml = R"(<node><interface name="com.velmora.Quarrix">
  <method name="Handle"><arg type="as" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>)";

// Arguments pile up over successive calls, while the folder and token are those of the latest
// call.
struct Received {
    std::vector<std::string> arguments;
    std::string workingFolder;
    std::string activationToken;
    int calls = 0;
};

// Plays the application's part: records one Handle call and answers it. It runs from the main
// loop, so nothing is recorded until a test iterates that loop.
void handleCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                GDBusMethodInvocation* invocation, gpointer data) {
    auto* received = static_cast<Received*>(data);
    GVariantIter* arguments = nullptr;
    const gchar* folder = nullptr;
    const gchar* token = nullptr;
    // "as" hands out an iterator that must be freed here, while "&s" lends pointers into the
    // parameters. The strings are therefore copied into the record before the call ends.
    g_variant_get(parameters, "(as&s&s)", &arguments, &folder, &token);
    const gchar* argument = nullptr;
    while (g_variant_iter_next(arguments, "&s", &argument)) received->arguments.emplace_back(argument);
    g_variant_iter_free(arguments);
    received->workingFolder = folder;
    received->activationToken = token;
    ++received->calls;
    // The method has no return values, but it still needs an empty reply to complete the call for
    // its sender.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Gives each test a private session bus on which this process owns the application's name. Since a
// new fixture is made for every test, the call count starts at zero.
class HandOff : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(provider());
        m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        // Must come before the connection is opened: starting the bus points the session address
        // at it, so G_BUS_TYPE_SESSION then means this bus and not the user's own.
        g_test_dbus_up(m_bus);
        m_connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_TRUE(m_connection);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interfaceXml, nullptr);
        static const GDBusInterfaceVTable table = {handleCall, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so a call sent to the name finds
        // its handler in place. The record's address goes along as user data and comes back as the
        // last argument of handleCall.
        g_dbus_connection_register_object(m_connection, "/com/velmora/Quarrix", node->interfaces[0], &table, &m_received,
                                          nullptr, nullptr);
        // The registration holds its own reference to the interface description, so the parsed
        // node can be released.
        g_dbus_node_info_unref(node);
        const GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "com.velmora.Quarrix", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_TRUE(reply);
        g_variant_unref(const_cast<GVariant*>(reply));
    }
    void TearDown() override {
        // Released before the bus is stopped, because g_test_dbus_down waits for the shared
        // session connection to go away. It is null if connecting failed, as TearDown runs even
        // after a failed assertion in SetUp.
        if (m_connection) g_object_unref(m_connection);
        g_test_dbus_down(m_bus);
        g_object_unref(m_bus);
    }

    // Runs the main loop, as Nautilus's interface thread would, until the stand-in was called.
    void waitForCalls(int calls) {
        // The number awaited is the total since the test began, not further calls: a second
        // hand-off waits for 2. Running out of time reports nothing here, so callers check the
        // recorded arguments afterwards.
        const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        while (m_received.calls < calls && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    }

    Received m_received;

private:
    GTestDBus* m_bus = nullptr;
    GDBusConnection* m_connection = nullptr;
};

TEST_F(HandOff, EachMenuSendsTheFilesItWasBuiltFor) {
    const std::vector<std::filesystem::path> pictures = {"/home/ana/My Photos/été 写真.png", "/home/ana/b&c=d+e.png"};
    const Selection selection({{pictures[0]}, {pictures[1]}});
    const Selection folder({{"/home/ana/My Photos", true}});
    // Nautilus builds both menus before the user picks: the later one must not change the earlier.
    const Items fileItems(nautilus_menu_provider_get_file_items(provider(), selection.list()));
    // Built before anything is activated, so if the module kept just one current selection, "to
    // JPG" below would send this folder instead of the two pictures.
    const Items backgroundItems(nautilus_menu_provider_get_background_items(provider(), folder.first()));

    NautilusMenuItem* toJpg = findEntry(fileItems.list(), "to JPG");
    ASSERT_TRUE(toJpg);
    nautilus_menu_item_activate(toJpg);
    waitForCalls(1);
    ASSERT_EQ(m_received.arguments.size(), 1u);
    EXPECT_EQ(ToolLink::parse(m_received.arguments[0]), (ToolLink::Request{"convert", "jpg", pictures}));
    // The pictures lie in different folders, "/home/ana/My Photos" and "/home/ana"; the working
    // folder is that of the first.
    EXPECT_EQ(m_received.workingFolder, "/home/ana/My Photos");
    EXPECT_EQ(m_received.activationToken, "");

    NautilusMenuItem* open = findEntry(backgroundItems.list(), "Open in Quarrix…");
    ASSERT_TRUE(open);
    nautilus_menu_item_activate(open);
    waitForCalls(2);
    // The first link is still in the list, so the second call's link is at index 1.
    ASSERT_EQ(m_received.arguments.size(), 2u);
    EXPECT_EQ(ToolLink::parse(m_received.arguments[1]),
              (ToolLink::Request{"open", std::nullopt, {"/home/ana/My Photos"}}));
}

TEST_F(HandOff, TenThousandFilesArriveWhole) {
    std::vector<Fake> fakes;
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < 10'000; ++i) {
        // Both lists grow in step, so the final comparison checks the order of the files as well
        // as their number.
        paths.emplace_back("/data/scans/page " + std::to_string(i) + ".png");
        fakes.push_back({paths.back().string()});
    }
    const Selection selection(fakes);
    const Items items(nautilus_menu_provider_get_file_items(provider(), selection.list()));
    NautilusMenuItem* grayscale = findEntry(items.list(), "Black & White");
    ASSERT_TRUE(grayscale);
    nautilus_menu_item_activate(grayscale);
    waitForCalls(1);
    // Everything must come in a single argument. With the space as %20, each file adds 30 to 33
    // characters, so the link is roughly 329,000 characters long.
    ASSERT_EQ(m_received.arguments.size(), 1u);
    const auto request = ToolLink::parse(m_received.arguments[0]);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->paths, paths);
}

}  // namespace
}  // namespace quarrix
