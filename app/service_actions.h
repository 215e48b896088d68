// The tools in other file managers' right-click menus: Dolphin service menus, Nemo actions and
// Thunar custom actions, each calling "quarrix --service TOOL[:SETTING] -- FILES…". The settings
// switch writes or removes them in the user's own data and configuration folders; files and
// actions that are not ours are never touched (Thunar keeps every custom action in one uca.xml,
// which is merged, never overwritten).
#pragma once

#include "catalog/tool.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace quarrix {

namespace ServiceActions {

struct Entry {
    QString userData;  // the tool's case name, optionally ":" and a setting
    QString title;     // the menu item
    InputKind kind;    // which files it is offered for
};

// Every entry, in menu order: one per tool that runs as a job, and a few common settings.
const std::vector<Entry>& entries();

struct Places {
    std::filesystem::path dataHome;    // $XDG_DATA_HOME, else ~/.local/share
    std::filesystem::path configHome;  // $XDG_CONFIG_HOME, else ~/.config
    QString program;                   // the quarrix executable the menus start
};
Places defaultPlaces();

// True when any of our entries is installed for any of the three file managers, read afresh.
bool isInstalled(const Places& places = defaultPlaces());

// Writes or removes every entry, then reads back and gives the real state. A Thunar uca.xml that
// is not well-formed is left as it is (and counts as failing to install there).
bool setInstalled(bool installed, const Places& places = defaultPlaces());

// What one file manager runs for an entry, with the program quoted for it.
QString command(const Entry& entry, const QString& program);

}  // namespace ServiceActions

}  // namespace quarrix
