// Loads the built Nautilus module the way Nautilus does (a type module whose load calls the
// module's entry points) and makes fake file infos for it, for the module's tests and benchmark.
// The including target defines QUARRIX_NAUTILUS_MODULE as the path of the built module.
#pragma once

#include <dlfcn.h>

#include <gio/gio.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <string>
#include <vector>

namespace quarrix {

// --- the module, loaded once ---------------------------------------------------------------

using Initialize = void (*)(GTypeModule*);
using ListTypes = void (*)(const GType**, int*);
// Has to be set before g_type_module_use() runs, since loadModule() gets only the GTypeModule and
// has no other way to reach the entry point.
inline Initialize moduleInitialize = nullptr;

// Called by GObject from inside g_type_module_use(); returning TRUE reports the load as
// successful.
inline gboolean loadModule(GTypeModule* module) {
    moduleInitialize(module);
    return TRUE;
}
// Does nothing, but the slot must be filled because GTypeModule calls it when the use count falls
// to zero.
inline void unloadModule(GTypeModule*) {}

inline void initialiseTypeModuleClass(gpointer klass, gpointer) {
    auto* moduleClass = static_cast<GTypeModuleClass*>(klass);
    moduleClass->load = loadModule;
    moduleClass->unload = unloadModule;
}

// The module's menu provider, or nothing when the module does not load.
inline NautilusMenuProvider* provider() {
    // The lambda runs once per process, so the type name is registered once; a null result is kept
    // too, and later calls do not try again.
    static NautilusMenuProvider* instance = [] {
        // RTLD_NOW resolves undefined functions here, so a missing one gives a null handle instead
        // of ending the process at a later call.
        void* handle = dlopen(QUARRIX_NAUTILUS_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return static_cast<NautilusMenuProvider*>(nullptr);
        moduleInitialize = reinterpret_cast<Initialize>(dlsym(handle, "nautilus_module_initialize"));
        const auto listTypes = reinterpret_cast<ListTypes>(dlsym(handle, "nautilus_module_list_types"));
        const GType moduleType = g_type_register_static_simple(
            G_TYPE_TYPE_MODULE, "QuarrixTestTypeModule", sizeof(GTypeModuleClass), initialiseTypeModuleClass,
            sizeof(GTypeModule), nullptr, GTypeFlags(0));
        auto* module = G_TYPE_MODULE(g_object_new(moduleType, nullptr));
        // Must come before listTypes(): this runs loadModule(), in which the module gets to
        // register its types. The use count is never given back, so those types stay usable.
        g_type_module_use(module);
        const GType* types = nullptr;
        int count = 0;
        listTypes(&types, &count);
        // A module that lists no type, or more than one, also gives null.
        if (count != 1) return static_cast<NautilusMenuProvider*>(nullptr);
        return NAUTILUS_MENU_PROVIDER(g_object_new(types[0], nullptr));
    }();
    return instance;
}

// --- fake file infos -----------------------------------------------------------------------

struct FakeFileInfo {
    // Must stay first: the casts between GObject, NautilusFileInfo and FakeFileInfo pointers rely
    // on one shared address.
    GObject parent;
    // An owned reference, filled in by Selection after construction and dropped in finalizeFake().
    GFile* location;
    gboolean isDirectory;
};
struct FakeFileInfoClass {
    GObjectClass parentClass;
};

// Returns a new reference, which the caller must release; the fake keeps its own.
inline GFile* fakeLocation(NautilusFileInfo* info) { return G_FILE(g_object_ref(reinterpret_cast<FakeFileInfo*>(info)->location)); }
inline gboolean fakeIsDirectory(NautilusFileInfo* info) { return reinterpret_cast<FakeFileInfo*>(info)->isDirectory; }

// Drops the location first, because the parent's finalize ends the object's life and has to come
// last.
inline void finalizeFake(GObject* object) {
    g_object_unref(reinterpret_cast<FakeFileInfo*>(object)->location);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

inline GType fakeFileInfoType() {
    static const GType type = [] {
        const GType registered = g_type_register_static_simple(
            G_TYPE_OBJECT, "QuarrixFakeFileInfo", sizeof(FakeFileInfoClass),
            [](gpointer klass, gpointer) { G_OBJECT_CLASS(klass)->finalize = finalizeFake; }, sizeof(FakeFileInfo),
            nullptr, GTypeFlags(0));
        static const GInterfaceInfo fileInfo = {
            [](gpointer interface, gpointer) {
                auto* info = static_cast<NautilusFileInfoInterface*>(interface);
                info->get_location = fakeLocation;
                info->is_directory = fakeIsDirectory;
            },
            nullptr, nullptr};
        // Added before the type is handed out, so each instance can be cast to NautilusFileInfo.
        g_type_add_interface_static(registered, NAUTILUS_TYPE_FILE_INFO, &fileInfo);
        return registered;
    }();
    return type;
}

struct Fake {
    std::string uri;  // a path, or a URI with a scheme
    bool isDirectory = false;
};

// A GList of new fake infos, freed with the object.
class Selection {
public:
    explicit Selection(const std::vector<Fake>& fakes) {
        // Walking backwards while prepending keeps the given order: for a, b, c it prepends c, b,
        // a, and the list reads a, b, c.
        for (auto it = fakes.rbegin(); it != fakes.rend(); ++it) {
            auto* info = static_cast<FakeFileInfo*>(g_object_new(fakeFileInfoType(), nullptr));
            info->location = it->uri.starts_with("/") ? g_file_new_for_path(it->uri.c_str()) : g_file_new_for_uri(it->uri.c_str());
            info->isDirectory = it->isDirectory;
            m_list = g_list_prepend(m_list, info);
        }
    }
    ~Selection() { g_list_free_full(m_list, g_object_unref); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    GList* list() const { return m_list; }
    // Needs a selection that is not empty, since an empty one has a null list. The result is
    // borrowed.
    NautilusFileInfo* first() const { return NAUTILUS_FILE_INFO(m_list->data); }

private:
    GList* m_list = nullptr;
};

// --- reading the menus Nautilus would show -------------------------------------------------

class Items {
public:
    // Takes ownership of the list, which may be null for no items.
    explicit Items(GList* list) : m_list(list) {}
    ~Items() {
        if (m_list) nautilus_menu_item_list_free(m_list);
    }
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;
    GList* list() const { return m_list; }

private:
    GList* m_list;
};

inline std::string label(NautilusMenuItem* item) {
    gchar* text = nullptr;
    g_object_get(item, "label", &text, nullptr);
    // The property read hands back a copy to free; an unset label becomes an empty string.
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// The caller owns the returned list and can hand it to Items; null means the item has no submenu.
inline GList* submenuItems(NautilusMenuItem* item) {
    NautilusMenu* menu = nullptr;
    g_object_get(item, "menu", &menu, nullptr);
    if (!menu) return nullptr;
    GList* items = nautilus_menu_get_items(menu);
    // Reading the property added a reference to the menu; the list holds its own references to the
    // items, so the menu can go first.
    g_object_unref(menu);
    return items;
}

}  // namespace quarrix
