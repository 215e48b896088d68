// Under the application style a menu bar is made without Qt's image reader: no image format
// plugin is loaded for its overflow arrow, which the style draws.
#include "look/app_style.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace quarrix {
namespace {

// Image format plugins mapped into this process.
int imageFormatPlugins() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    int plugins = 0;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/") && line.contains(" r--p 00000000 ")) ++plugins;
    return plugins;
}

TEST(AppStyle, AMenuBarLoadsNoImageFormatPluginForItsOverflowArrow) {
    const QString before = QApplication::style()->name();
    auto* style = new AppStyle;
    QApplication::setStyle(style);
    EXPECT_EQ(style->baseStyle()->name(), before) << "the style the application would have had is kept";
    const int plugins = imageFormatPlugins();
    {
        QMenuBar bar;
        bar.addMenu(QStringLiteral("File"));
    }
    EXPECT_EQ(imageFormatPlugins(), plugins);
    for (const auto arrow : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QImage drawn = QApplication::style()->standardIcon(arrow).pixmap(16).toImage();
        ASSERT_FALSE(drawn.isNull());
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) inked += qAlpha(drawn.pixel(x, y)) > 0;
        EXPECT_GT(inked, 10) << "arrow " << int(arrow);
    }
    QApplication::setStyle(before);
}

}  // namespace
}  // namespace quarrix
