#include "editor/window/editor_sheets.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quarrix::editor {

namespace {

std::unique_ptr<EditorSheets>& installed() {
    static std::unique_ptr<EditorSheets> sheets = std::make_unique<EditorSheets>();
    return sheets;
}

}  // namespace

EditorSheets& editorSheets() { return *installed(); }

void setEditorSheets(std::unique_ptr<EditorSheets> sheets) {
    installed() = sheets ? std::move(sheets) : std::make_unique<EditorSheets>();
}

void EditorSheets::addText(PdfEditor&, pdf::Point, const PageRef&, QWidget*, QPoint) {}
void EditorSheets::editTextBox(PdfEditor&, const AnnotationRef&, QWidget*, QPoint) {}
void EditorSheets::editSelectedText(PdfEditor&, QWidget*) {}
bool EditorSheets::isTextBox(const Annotation&) const { return false; }
void EditorSheets::paintTextBox(QPainter&, const Annotation&) {}
QDialog* EditorSheets::makeSignatureSheet(PdfEditor&, QWidget*) { return nullptr; }

void EditorSheets::paintSignature(QPainter& painter, const Signature& signature, const QRectF& box, const QColor& color,
                                  double lineWidth) {
    if (signature.kind != Signature::Kind::Drawn || signature.strokes.empty()) return;
    // Strokes are normalised, y up, with the drawing's aspect: fit that box into `box`.
    const double aspect = std::max(0.05, signature.aspect);
    const double width = std::min(box.width(), box.height() * aspect);
    const double height = width / aspect;
    const QRectF area(box.center().x() - width / 2, box.center().y() - height / 2, width, height);
    QPainterPath path;
    for (const auto& stroke : signature.strokes) {
        if (stroke.empty()) continue;
        path.moveTo(area.left() + stroke[0].x * width, area.bottom() - stroke[0].y * height);
        if (stroke.size() == 1) path.lineTo(area.left() + stroke[0].x * width + 0.1, area.bottom() - stroke[0].y * height);
        for (size_t i = 1; i < stroke.size(); ++i) path.lineTo(area.left() + stroke[i].x * width, area.bottom() - stroke[i].y * height);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

bool EditorSheets::hasForm(const PdfEditor&) const { return false; }
std::vector<FormField> EditorSheets::formFields(const PdfEditor&, const PageRef&) const { return {}; }
void EditorSheets::setFieldValue(PdfEditor&, int, const std::string&) {}
bool EditorSheets::formEdited(const PdfEditor&) const { return false; }
void EditorSheets::resetForm(PdfEditor&) {}

}  // namespace quarrix::editor
