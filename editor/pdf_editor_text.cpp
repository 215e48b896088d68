// Text on pages: new text boxes, changes to them, and replacing selected words with a white cover
// and a text box on top. The page itself is never rewritten here; the cover removes the words
// for real only when a copy is flattened.
#include "editor/pdf_editor.h"

#include <algorithm>
#include <cmath>

namespace quarrix::editor {

namespace {

std::string trimmed(const std::string& text) {
    const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

double maxX(const pdf::Rect& rect) { return rect.x + rect.width; }
double maxY(const pdf::Rect& rect) { return rect.y + rect.height; }

}  // namespace

pdf::Rect PdfEditor::textRect(const std::string& text, double fontSize, pdf::Point topLeft, pdf::Rect cropBox,
                              const std::optional<pdf::FontFace>& face) {
    // The box may reach to 12 points before the page's right edge and is never narrower than 60.
    const double maxWidth = std::max(maxX(cropBox) - topLeft.x - 12, 60.0);
    const pdf::TextBlock block = pdf::layoutText(text, face, fontSize, maxWidth - 2 * pdf::textInset.width);
    const double height = std::ceil(block.height) + 2 * pdf::textInset.height;
    const double width = std::min(std::ceil(block.width) + 2 * pdf::textInset.width + 2, maxWidth);
    return {topLeft.x, topLeft.y - height, width, height};
}

AnnotationRef PdfEditor::textBox(const std::string& text, double fontSize, pdf::Color color, pdf::Point topLeft,
                                 pdf::Rect cropBox, const std::optional<pdf::FontFace>& face) {
    auto annotation = std::make_shared<Annotation>();
    pdf::Mark& mark = annotation->mark;
    mark.kind = pdf::MarkKind::FreeText;
    mark.text = text;
    mark.fontSize = fontSize;
    mark.color = color;
    mark.face = face;
    mark.bounds = textRect(text, fontSize, topLeft, cropBox, face);
    return annotation;
}

std::function<void(const std::string&)> PdfEditor::whileAlive(std::function<void(const std::string&)> work) {
    return [alive = std::weak_ptr<int>(m_lifetime), work = std::move(work)](const std::string& text) {
        if (alive.lock()) work(trimmed(text));
    };
}

void PdfEditor::addText(pdf::Point point, const PageRef& page) {
    if (!page) return;
    // The size and colour of the moment of the click, whatever is chosen while the prompt is open.
    const double size = m_fontSize;
    const pdf::Color textColor = color();
    m_dialogs.askForText({"Add text", "", "Add", page, {point.x, point.y, 0, 0}},
                         whileAlive([this, point, page, size, textColor](const std::string& text) {
                             addTextBox(text, point, page, size, textColor);
                         }));
}

AnnotationRef PdfEditor::addTextBox(const std::string& text, pdf::Point topLeft, const PageRef& page, double fontSize,
                                    pdf::Color color) {
    const std::string content = trimmed(text);
    if (content.empty() || !page) return nullptr;
    AnnotationRef box = textBox(content, fontSize, color, topLeft, page->box);
    add({box}, page, "Add Text");
    selectAnnotation(box);
    return box;
}

void PdfEditor::editTextBox(const AnnotationRef& box) {
    if (!box || box->mark.kind != pdf::MarkKind::FreeText) return;
    const PageRef page = pageOf(box);
    if (!page) return;
    m_dialogs.askForText({"Edit text", box->mark.text, "Done", page, box->mark.bounds},
                         whileAlive([this, box](const std::string& text) { changeTextBox(box, text); }));
}

void PdfEditor::changeTextBox(const AnnotationRef& box, const std::string& text) {
    const PageRef page = pageOf(box);
    if (!page) return;
    const std::string content = trimmed(text);
    if (content.empty()) {
        remove({box}, page, "Delete Text");
        return;
    }
    const pdf::Rect& bounds = box->mark.bounds;
    const double size = box->mark.fontSize > 0 ? box->mark.fontSize : m_fontSize;
    setText(box, content, textRect(content, size, {bounds.x, maxY(bounds)}, page->box, box->mark.face));
}

void PdfEditor::setText(const AnnotationRef& box, const std::string& text, pdf::Rect bounds) {
    const std::string previousText = box->mark.text;
    const pdf::Rect previousBounds = box->mark.bounds;
    box->mark.text = text;
    box->mark.bounds = bounds;
    registerUndo("Edit Text", [this, box, previousText, previousBounds] { setText(box, previousText, previousBounds); });
    marksChanged(pageOf(box));
}

std::optional<PdfEditor::TextReplacement> PdfEditor::textReplacement() const {
    if (!m_selection || m_selection->lines.empty()) return std::nullopt;
    TextReplacement replacement;
    replacement.page = m_selection->lines.front().page;
    if (!replacement.page) return std::nullopt;
    int lines = 0;
    bool any = false;
    pdf::Rect& area = replacement.area;
    for (const SelectionLine& line : m_selection->lines) {
        if (line.page != replacement.page) continue;  // lines on other pages take no part
        const pdf::Rect& bounds = line.bounds;
        if (!any) {
            area = bounds;
        } else {
            const double left = std::min(area.x, bounds.x);
            const double bottom = std::min(area.y, bounds.y);
            const double right = std::max(maxX(area), maxX(bounds));
            const double top = std::max(maxY(area), maxY(bounds));
            area = {left, bottom, right - left, top - bottom};
        }
        any = true;
        ++lines;
    }
    if (!any || !(area.width > 0)) return std::nullopt;
    // The new words take the old ones' size and place; a selection without glyph information
    // gets a size from its lines' height.
    const SelectionLine& first = m_selection->lines.front();
    if (first.fontSize > 0 && first.origin) {
        replacement.fontSize = first.fontSize;
        replacement.origin = first.origin;
        replacement.face = first.face;
    } else {
        replacement.fontSize = std::max(area.height / std::max(lines, 1) * 0.8, 6.0);
    }
    replacement.initial = m_selection->text;
    return replacement;
}

void PdfEditor::editSelectedText() {
    const auto replacement = textReplacement();
    if (!replacement) return;
    m_dialogs.askForText({"Edit text", replacement->initial, "Replace", replacement->page, replacement->area},
                         whileAlive([this, replacement = *replacement](const std::string& text) {
                             replaceText(replacement, text);
                         }));
}

void PdfEditor::replaceText(const TextReplacement& replacement, const std::string& text) {
    if (!replacement.page || indexOf(replacement.page) < 0) return;
    const pdf::Rect& area = replacement.area;
    constexpr double grow = 1.5;
    AnnotationRef cover = shape({area.x - grow, area.y - grow, area.width + 2 * grow, area.height + 2 * grow},
                                std::nullopt, pdf::Color{1, 1, 1, 1}, 0);
    cover->mark.removesCoveredContent = true;
    std::vector<AnnotationRef> added{cover};
    const std::string content = trimmed(text);
    if (!content.empty()) {
        // The new words start where the old ones did, on their baseline: the box's text sits
        // inset from its corner, its first baseline a fixed depth below the inset.
        const double size = replacement.fontSize;
        const pdf::Point topLeft =
            replacement.origin
                ? pdf::Point{replacement.origin->x - pdf::textInset.width,
                             replacement.origin->y + pdf::firstBaselineDepth(size) + pdf::textInset.height}
                : pdf::Point{area.x - pdf::textInset.width, maxY(area) + pdf::textInset.height};
        // The old words' own font where it has every new character, else the installed face
        // closest to it (the same family and style) where that has them, else the standard faces.
        std::optional<pdf::FontFace> face;
        if (replacement.face) {
            if (pdf::covers(*replacement.face, content)) {
                face = replacement.face;
            } else if (auto closest = pdf::closestInstalledFace(*replacement.face); closest && pdf::covers(*closest, content)) {
                face = std::move(closest);
            }
        }
        added.push_back(textBox(content, size, pdf::Color{0, 0, 0, 1}, topLeft, replacement.page->box, face));
    }
    add(added, replacement.page, "Edit Text");
    setSelection(std::nullopt);
}

}  // namespace quarrix::editor
