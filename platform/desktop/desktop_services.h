// What the application asks of the desktop it runs on: show files in the file manager, play an
// event sound, put text on the clipboard. Small interfaces, so the application state runs under
// tests with fakes; the real ones (file_revealer, event_sounds, system_clipboard) talk to the
// session's file manager over D-Bus, to the sound theme through libcanberra and to Qt's
// clipboard.
#pragma once

#include <QString>

#include <filesystem>
#include <vector>

namespace quarrix {

class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // Shows the files selected in the file manager. Never fails visibly.
    virtual void reveal(const std::vector<std::filesystem::path>& files) = 0;
};

enum class EventSound {
    Complete,  // a job ended well
    Warning,   // a job ended with problems
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays without waiting; a sound the theme lacks, or no sound device, is skipped silently.
    virtual void play(EventSound sound) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with plain text; true when the clipboard took it.
    virtual bool setText(const QString& text) = 0;
};

}  // namespace quarrix
