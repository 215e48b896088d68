// The editor's pages and marks. Identity is object identity: undo records, the thumbnail cache
// and reordering hold the objects themselves, so a page deleted and put back, or a mark removed
// and restored, is the very same object again.
#pragma once

#include "platform/pdf/pdf_markup.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::editor {

struct Annotation {
    pdf::Mark mark;
};
using AnnotationRef = std::shared_ptr<Annotation>;

// What a form field's widget shows: the text of a text or choice field (absent for buttons), and
// the state of a check box or radio button (1 on, 0 off).
struct FieldValue {
    std::optional<std::string> text;
    int state = 0;
    bool operator==(const FieldValue&) const = default;
};

// One widget of a form field on a page. Two widgets of one field are two entries.
struct FieldWidget {
    pdf::FormWidget widget;  // as the opened file holds it: kind, name, bounds, options
    int widgetIndex = 0;     // among its page's widgets, for writing the value back
    FieldValue value;        // what it shows now
};
using FieldWidgetRef = std::shared_ptr<FieldWidget>;

// The value a widget shows in the file.
FieldValue fileValue(const pdf::FormWidget& widget);

struct EditorPage {
    std::shared_ptr<const pdf::MarkupSource> source;
    int sourceIndex = 0;
    int rotation = 0;
    pdf::Rect box;  // the visible page box in page space
    std::vector<AnnotationRef> annotations;  // the marks, the page's own editable ones first
    std::vector<FieldWidgetRef> fields;  // the page's form widgets, in annotation order
};
using PageRef = std::shared_ptr<EditorPage>;

// A page object for every page of `document`, in order.
std::vector<PageRef> pagesOf(const std::shared_ptr<const pdf::MarkupSource>& document);

}  // namespace quarrix::editor
