// The Nautilus module: a menu provider that gives the selection's right-click menu and the
// folder background's menu a "Quarrix" submenu, built by the plain-C++ menu builder. Nautilus
// builds both menus ahead of time and independently, so every item keeps its own snapshot of the
// files it was built for: an item of the selection's menu can never run on the folder, or on a
// later selection. Nothing thrown may cross into Nautilus's C code: each entry point stops it.
#include <gio/gio.h>
// The module's entry points are declared without C linkage in Nautilus's header; the GLib
// headers above are already included, so only Nautilus's own declarations fall in this block.
extern "C" {
#include <nautilus-extension.h>
}

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "extension/menu_builder.h"
#include "platform/free_with.h"
#include "extension/tool_link_sender.h"

namespace quarrix {
namespace {

struct QuarrixMenuProvider {
    GObject parent;
};

struct QuarrixMenuProviderClass {
    GObjectClass parentClass;
};

GType providerType = 0;

using Snapshot = std::shared_ptr<const std::vector<std::filesystem::path>>;

// What one entry item runs: its tag and the files of the menu it belongs to.
struct ItemRequest {
    int tag;
    Snapshot paths;
};

void freeItemRequest(gpointer data, GClosure*) { delete static_cast<ItemRequest*>(data); }

void onActivate(NautilusMenuItem*, gpointer data) {
    try {
        const auto* request = static_cast<const ItemRequest*>(data);
        const auto link = menuLink(request->tag, *request->paths);
        if (!link) return;
        sendToolLink(*link, request->paths->front().parent_path().string());
    } catch (...) {
        // A request that can't be sent is dropped, as the application's silence would be.
    }
}

using OwnedString = std::unique_ptr<char, FreeWith<g_free>>;
using OwnedFile = std::unique_ptr<GFile, FreeWith<g_object_unref>>;

// Builds Nautilus's objects for one node; the names only need to be unique within the menu.
NautilusMenuItem* makeItem(const MenuNode& node, const std::string& prefix, int& counter, const Snapshot& paths) {
    const std::string name = prefix + std::to_string(counter++);
    NautilusMenuItem* item = nautilus_menu_item_new(name.c_str(), node.title.c_str(), nullptr, nullptr);
    if (node.tag >= 0) {
        g_signal_connect_data(item, "activate", G_CALLBACK(onActivate), new ItemRequest{node.tag, paths},
                              freeItemRequest, GConnectFlags(0));
        return item;
    }
    NautilusMenu* submenu = nautilus_menu_new();
    for (const auto& child : node.children) {
        NautilusMenuItem* childItem = makeItem(child, prefix, counter, paths);
        nautilus_menu_append_item(submenu, childItem);
        g_object_unref(childItem);
    }
    nautilus_menu_item_set_submenu(item, submenu);
    g_object_unref(submenu);
    return item;
}

// The menu for these files, or nothing when one of them has no local path (the trash, recent
// files, a network place without a mount) or no tool suits them.
GList* menuFor(GList* files, const char* prefix) {
    std::vector<std::filesystem::path> paths;
    std::vector<bool> directories;
    for (GList* link = files; link; link = link->next) {
        auto* info = static_cast<NautilusFileInfo*>(link->data);
        const OwnedFile location(nautilus_file_info_get_location(info));
        const OwnedString path(location ? g_file_get_path(location.get()) : nullptr);
        if (!path) return nullptr;
        paths.emplace_back(path.get());
        directories.push_back(nautilus_file_info_is_directory(info));
    }
    std::vector<SelectedItem> items;
    items.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) items.push_back({paths[i].native(), directories[i]});
    const auto menu = buildMenu(items);
    if (!menu) return nullptr;

    const auto snapshot = std::make_shared<const std::vector<std::filesystem::path>>(std::move(paths));
    int counter = 0;
    NautilusMenuItem* root = makeItem(*menu, prefix, counter, snapshot);
    return g_list_append(nullptr, root);
}

GList* fileItems(NautilusMenuProvider*, GList* files) {
    try {
        return menuFor(files, "Quarrix::selection-");
    } catch (...) {
        return nullptr;
    }
}

GList* backgroundItems(NautilusMenuProvider*, NautilusFileInfo* folder) {
    try {
        if (!folder) return nullptr;
        GList single = {folder, nullptr, nullptr};
        return menuFor(&single, "Quarrix::folder-");
    } catch (...) {
        return nullptr;
    }
}

void initialiseMenuProvider(gpointer interface, gpointer) {
    auto* menuProvider = static_cast<NautilusMenuProviderInterface*>(interface);
    menuProvider->get_file_items = fileItems;
    menuProvider->get_background_items = backgroundItems;
}

void registerProvider(GTypeModule* module) {
    static const GTypeInfo info = {
        sizeof(QuarrixMenuProviderClass), nullptr, nullptr, nullptr, nullptr, nullptr,
        sizeof(QuarrixMenuProvider),      0,       nullptr, nullptr,
    };
    providerType = g_type_module_register_type(module, G_TYPE_OBJECT, "QuarrixMenuProvider", &info, GTypeFlags(0));
    static const GInterfaceInfo menuProviderInfo = {initialiseMenuProvider, nullptr, nullptr};
    g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_MENU_PROVIDER, &menuProviderInfo);
}

}  // namespace
}  // namespace quarrix

extern "C" {

__attribute__((visibility("default"))) void nautilus_module_initialize(GTypeModule* module) {
    try {
        quarrix::registerProvider(module);
    } catch (...) {
        quarrix::providerType = 0;
    }
}

__attribute__((visibility("default"))) void nautilus_module_shutdown(void) {}

__attribute__((visibility("default"))) void nautilus_module_list_types(const GType** types, int* count) {
    static GType registered[1];
    registered[0] = quarrix::providerType;
    *types = registered;
    *count = quarrix::providerType ? 1 : 0;
}

}
