/*
 * Turns a stored font name into a QFont through a fixed candidate table, and works out the size
 * that gives a typed name a wanted width. Both public font functions start with installedFont and
 * differ in what follows a miss. The list of installed fonts is built once and kept, while
 * installedFont asks the font database again on each call that matches a candidate.
 */
#include "editor/window/signature_fonts.h"

#include "look/fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>

#include <optional>

namespace quarrix::editor {

namespace {

struct Candidate {
    const char* title;
    const char* postScriptName;
    const char* family;  // how the font database knows it
};

// Joined scripts first, then the looser hands, so the first font (the default) reads as a
// signature rather than as handwritten print.
constexpr Candidate candidates[] = {
    {"Dancing Script", "DancingScript", "Dancing Script"},
    {"Kristi", "Kristi", "Kristi"},
    {"Kaushan Script", "KaushanScript-Regular", "Kaushan Script"},
    {"Breip", "breipfont", "Breip"},
};

bool isInstalled(const Candidate& candidate) { return QFontDatabase::hasFamily(QString::fromUtf8(candidate.family)); }

std::optional<QFont> installedFont(const std::string& postScriptName, qreal pixelSize) {
    for (const Candidate& candidate : candidates) {
        if (postScriptName != candidate.postScriptName || !isInstalled(candidate)) continue;
        QFont font(QString::fromUtf8(candidate.family));
        // QFont takes whole pixel sizes above zero, so 33.6 becomes 34 and 0.3 becomes 1.
        font.setPixelSize(qMax(1, qRound(pixelSize)));
        return font;
    }
    return std::nullopt;
}

}  // namespace

const std::vector<SignatureFont>& SignatureFont::all() {
    static const std::vector<SignatureFont> fonts = [] {
        std::vector<SignatureFont> installed;
        for (const Candidate& candidate : candidates)
            if (isInstalled(candidate)) installed.push_back({QString::fromUtf8(candidate.title), candidate.postScriptName});
        return installed;
    }();
    return fonts;
}

QFont scriptFont(const std::string& postScriptName, qreal pixelSize) {
    if (auto font = installedFont(postScriptName, pixelSize)) return *font;
    return Fonts::system(pixelSize);
}

QFont typedSignatureFont(const std::string& postScriptName, qreal pixelSize) {
    if (auto font = installedFont(postScriptName, pixelSize)) return *font;
    const auto& fonts = SignatureFont::all();
    // The empty check must come first, since front() on an empty vector is undefined.
    if (!fonts.empty()) return scriptFont(fonts.front().postScriptName, pixelSize);
    return Fonts::system(pixelSize);
}

double typedSignatureSize(double widthAtHundred, double width) {
    // Text width grows in proportion to font size: a name 250 wide at 100 needs size 60 to be 150
    // wide. A measured width of 1 or less counts as 1, which avoids dividing by zero for an empty
    // name.
    const double size = widthAtHundred > 1 ? width * 100 / widthAtHundred : width * 100;
    return std::clamp(size, 12.0, 96.0);
}

double typedSignatureSize(const Signature& signature, double width) {
    const QFontMetricsF metrics(typedSignatureFont(signature.fontName, 100));
    return typedSignatureSize(metrics.horizontalAdvance(QString::fromStdString(signature.text)), width);
}

}  // namespace quarrix::editor
