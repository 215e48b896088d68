#include "look/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace quarrix::Fonts {
namespace {

const QStringList& roundedFamilies() {
    static const QStringList families = [] {
        QStringList found;
        for (const QString& family : {QStringLiteral("Quicksand"), QStringLiteral("Comfortaa")})
            if (QFontDatabase::hasFamily(family)) found << family;
        return found;
    }();
    return families;
}

}  // namespace

QFont system(qreal pixelSize, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

QFont rounded(qreal pixelSize, QFont::Weight weight) {
    QFont font = system(pixelSize, weight);
    if (roundedFamilies().isEmpty()) return font;
    font.setFamilies(roundedFamilies());
    // The rounded faces run light: their Medium reads like a regular weight of the interface
    // font, and their Bold like a semibold, so each weight moves one step up.
    if (weight >= QFont::DemiBold) font.setWeight(QFont::Bold);
    else if (weight >= QFont::Normal) font.setWeight(QFont::Medium);
    return font;
}

QFont callout() { return system(12); }

QFont roundedCallout() { return rounded(12); }

}  // namespace quarrix::Fonts
