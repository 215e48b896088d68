// Every look a user can see, for the galleries: each theme in each scheme it has (Classic light
// and dark, the others in the one they bring), with a name for the picture's file.
#pragma once

#include "catalog/option_enums.h"
#include "look/palette.h"

#include <QString>

#include <vector>

namespace quarrix::testing {

struct Look {
    AppTheme theme;
    AppAppearance appearance;
    QString name;  // "classic-light", "espresso-dark", …
};

inline std::vector<Look> everyLook() {
    std::vector<Look> looks;
    for (const AppTheme theme : allCases<AppTheme>()) {
        const QString themeName = QString::fromUtf8(rawValue(theme).data());
        const auto own = palette(theme).appearance;
        if (own != ColorScheme::Dark) looks.push_back({theme, AppAppearance::Light, themeName + QStringLiteral("-light")});
        if (own != ColorScheme::Light) looks.push_back({theme, AppAppearance::Dark, themeName + QStringLiteral("-dark")});
    }
    return looks;
}

}  // namespace quarrix::testing
