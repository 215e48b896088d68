/*
 * Holds the sheet's decisions apart from its widgets: which view opens first, whether the current
 * input makes a signature, and which name the previews show.
 */
#include "editor/window/signature_sheet_model.h"

namespace quarrix::editor {

QString SignatureSheetTexts::cardLabel(const Signature& signature) {
    if (signature.kind == Signature::Kind::Drawn) return QStringLiteral("Drawn signature");
    return QStringLiteral("Typed signature: ") + QString::fromStdString(signature.text);
}

// setup.creating wins when given, even false with an empty library. An empty font list leaves font
// unset, and then Type yields no signature.
SignatureSheetModel SignatureSheetModel::start(const SignatureLibrary& library, const SignatureSheetSetup& setup,
                                               const std::vector<SignatureFont>& fonts) {
    SignatureSheetModel model;
    model.creating = setup.creating.value_or(library.signatures().empty());
    model.method = setup.method;
    model.strokes = setup.strokes;
    model.name = setup.name;
    if (!fonts.empty()) model.font = fonts.front();
    return model;
}

// Draw ignores name and font. In Type, " Anna " becomes "Anna", and a name of spaces gives
// nothing.
std::optional<Signature> SignatureSheetModel::newSignature() const {
    if (method == SignatureMethod::Draw) return Signature::drawn(toModelStrokes(strokes));
    if (!font) return std::nullopt;
    // Qt's trimming knows every Unicode space and line break, not only the ASCII ones.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return Signature::typed(trimmed.toStdString(), font->postScriptName);
}

QString SignatureSheetModel::previewName() const {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? SignatureSheetTexts::previewPlaceholder : trimmed;
}

}  // namespace quarrix::editor
