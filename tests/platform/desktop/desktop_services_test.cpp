// The clipboard and the event sounds on a machine with no display and no sound device.
#include "platform/desktop/event_sounds.h"
#include "platform/desktop/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace quarrix {

TEST(SystemClipboard, TakesPlainTextWholeWithoutADisplay) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quarrix-tests";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    SystemClipboard clipboard;
    const QString text = QStringLiteral("=== scan ===\nLine one — “quoted”\n\n=== two ===\n");
    EXPECT_TRUE(clipboard.setText(text));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

TEST(EventSounds, NamesTheThemeSoundsAndStaysQuietWithoutASoundDevice) {
    EXPECT_STREQ(EventSounds::eventName(EventSound::Complete), "complete");
    EXPECT_STREQ(EventSounds::eventName(EventSound::Warning), "dialog-warning");
    EventSounds sounds;
    sounds.play(EventSound::Complete);  // no device, no sound server: nothing happens, nothing fails
    sounds.play(EventSound::Warning);
}

}  // namespace quarrix
