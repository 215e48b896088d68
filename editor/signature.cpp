/*
 * Makes signatures from pad strokes or a typed name, and annotations from signatures. Drawn
 * strokes are scaled into a unit box with their aspect kept beside them, so they can later be
 * blown up to a chosen width; a typed name is stored as text and font name and laid out anew
 * through PdfEditor's static functions. Both paths go through keepInside, and the annotation they
 * return is not yet on a page.
 */
#include "editor/signature.h"

#include "editor/pdf_editor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace quarrix::editor {

namespace {
// A page narrower than the signature's margins still gets a signature one can see and grab.
constexpr double minimumSignatureWidth = 24;
}  // namespace


double secondsSince2001() {
    constexpr double unixTimeOf2001 = 978307200;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count() - unixTimeOf2001;
}

std::optional<Signature> Signature::drawn(const std::vector<std::vector<pdf::Point>>& strokes) {
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto& stroke : strokes) {
        for (const pdf::Point& point : stroke) {
            minX = any ? std::min(minX, point.x) : point.x;
            maxX = any ? std::max(maxX, point.x) : point.x;
            minY = any ? std::min(minY, point.y) : point.y;
            maxY = any ? std::max(maxY, point.y) : point.y;
            any = true;
        }
    }
    if (!any) return std::nullopt;
    // The floor of 12 keeps the divisions below from dividing by zero for a dot or a straight
    // line: a single point gives 12 by 12, aspect 1, and is stored as (0, 1).
    const double width = std::max(maxX - minX, 12.0);
    const double height = std::max(maxY - minY, 12.0);
    Signature signature;
    signature.id = newUuid();
    signature.kind = Kind::Drawn;
    for (const auto& stroke : strokes) {
        if (stroke.empty()) continue;
        std::vector<pdf::Point> normalised;
        // Flips y, since the pad counts downwards and pages upwards: with y from 10 to 60, the 10
        // becomes 1 and the 60 becomes 0.
        for (const pdf::Point& point : stroke) normalised.push_back({(point.x - minX) / width, 1 - (point.y - minY) / height});
        signature.strokes.push_back(std::move(normalised));
    }
    signature.aspect = width / height;
    signature.created = secondsSince2001();
    return signature;
}

std::optional<Signature> Signature::typed(const std::string& name, const std::string& fontName) {
    const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto first = std::find_if_not(name.begin(), name.end(), isSpace);
    const auto last = std::find_if_not(name.rbegin(), name.rend(), isSpace).base();
    if (first >= last) return std::nullopt;
    Signature signature;
    signature.id = newUuid();
    signature.kind = Kind::Typed;
    signature.text = std::string(first, last);
    signature.fontName = fontName;
    signature.created = secondsSince2001();
    return signature;
}

std::optional<pdf::FontFace> Signature::face() const {
    if (auto own = pdf::installedFace(fontName)) return own;
    for (const char* name : scriptFontNames)
        if (auto installed = pdf::installedFace(name)) return installed;
    return std::nullopt;
}

pdf::Rect keepInside(pdf::Rect rect, pdf::Rect box) {
    constexpr double margin = 12;
    // The inner max is the furthest x that leaves the right margin, or the left margin when the
    // rect is too wide. In a box from 0 to 600, a rect 100 wide has the limit 488, so 550 becomes
    // 488 and -5 becomes 12; one 590 wide sits at 12 and runs into the right margin.
    rect.x = std::min(std::max(box.x + margin, box.x + box.width - rect.width - margin), std::max(rect.x, box.x + margin));
    rect.y = std::min(std::max(box.y + margin, box.y + box.height - rect.height - margin), std::max(rect.y, box.y + margin));
    return rect;
}

AnnotationRef Signature::typedAnnotation(double width, pdf::Point center, pdf::Color color, pdf::Rect cropBox) const {
    // The size at which the name is `width` wide, within readable and sensible bounds.
    const std::optional<pdf::FontFace> scriptFace = face();
    // Measured at size 100 with a limit too wide to wrap at, then scaled in proportion: 400
    // measured and 200 wanted gives size 50. The test for more than 1 avoids dividing by almost
    // nothing.
    const double measured = pdf::layoutText(text, scriptFace, 100, 1e9).width;
    const double size = std::clamp(measured > 1 ? width * 100 / measured : width * 100, 12.0, 96.0);
    const pdf::Rect natural = PdfEditor::textRect(text, size, {0, 0}, cropBox, scriptFace);
    const pdf::Rect placed =
        keepInside({center.x - natural.width / 2, center.y - natural.height / 2, natural.width, natural.height}, cropBox);
    // textBox wants the top left corner, while a rect's y is its bottom edge, hence the added
    // height.
    AnnotationRef box = PdfEditor::textBox(text, size, color, {placed.x, placed.y + placed.height}, cropBox, scriptFace);
    box->mark.author = annotationName;
    return box;
}

AnnotationRef Signature::annotation(double width, pdf::Point center, pdf::Color color, pdf::Rect cropBox) const {
    if (kind == Kind::Typed) return typedAnnotation(width, center, color, cropBox);
    // Leaves 40 points of the page free, but never goes below 24 or the width asked for, whichever
    // is less: 200 on a page 50 wide gives 24, not 10.
    const double w = std::max(std::min(cropBox.width - 40, width), std::min(width, minimumSignatureWidth));
    const double lineWidth = std::clamp(w / 110, 1.0, 3.5);
    const double pad = 2 * lineWidth + 1;
    const double h = w / std::max(aspect, 0.2);
    auto result = std::make_shared<Annotation>();
    pdf::Mark& mark = result->mark;
    mark.kind = pdf::MarkKind::Ink;
    mark.bounds = keepInside({center.x - w / 2 - pad, center.y - h / 2 - pad, w + 2 * pad, h + 2 * pad}, cropBox);
    mark.color = color;
    mark.lineWidth = lineWidth;
    mark.author = annotationName;
    for (const auto& stroke : strokes) {
        if (stroke.empty()) continue;
        std::vector<pdf::Point> points;
        // Points count from the corner of mark.bounds, not of the page, so the shift by keepInside
        // needs no change here; pad leaves room for the line's thickness.
        for (const pdf::Point& point : stroke) points.push_back({pad + w * point.x, pad + h * point.y});
        mark.strokes.push_back(std::move(points));
    }
    return result;
}

}  // namespace quarrix::editor
