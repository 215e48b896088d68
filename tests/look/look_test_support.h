// Small helpers shared by the look tests: setting the desktop's values, applying a theme and
// comparing colours with the tolerance of 8-bit rendering.
#pragma once

#include "look/theme_center.h"
#include "platform/desktop/system_appearance.h"

#include <QColor>
#include <gtest/gtest.h>

namespace quarrix::testing {

inline void setSystemDark(bool dark) {
    SystemAppearance::shared().applySetting("org.freedesktop.appearance", "color-scheme", uint(dark ? 1 : 2));
}
inline void setReduceMotion(bool reduce) {
    SystemAppearance::shared().applySetting("org.gnome.desktop.interface", "enable-animations", !reduce);
}
inline void setHighContrast(bool high) {
    SystemAppearance::shared().applySetting("org.gnome.desktop.a11y.interface", "high-contrast", high);
}

// Puts the look back to the start of a run: classic, following a light desktop, full motion.
inline void resetLook() {
    setSystemDark(false);
    setReduceMotion(false);
    setHighContrast(false);
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

inline ::testing::AssertionResult sameColor(const QColor& actual, const QColor& expected, double tolerance = 1.5 / 255) {
    const double differences[] = {actual.redF() - expected.redF(), actual.greenF() - expected.greenF(),
                                  actual.blueF() - expected.blueF(), actual.alphaF() - expected.alphaF()};
    for (const double difference : differences)
        if (std::abs(difference) > tolerance)
            return ::testing::AssertionFailure() << "got " << actual.name(QColor::HexArgb).toStdString() << ", want "
                                                 << expected.name(QColor::HexArgb).toStdString();
    return ::testing::AssertionSuccess();
}

}  // namespace quarrix::testing
