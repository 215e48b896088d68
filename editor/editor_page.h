// The editor's pages and marks. Identity is object identity: undo records, the thumbnail cache
// and reordering hold the objects themselves, so a page deleted and put back, or a mark removed
// and restored, is the very same object again.
#pragma once

#include "platform/pdf/pdf_markup.h"

#include <memory>
#include <vector>

namespace quarrix::editor {

struct Annotation {
    pdf::Mark mark;
};
using AnnotationRef = std::shared_ptr<Annotation>;

struct EditorPage {
    std::shared_ptr<const pdf::MarkupSource> source;
    int sourceIndex = 0;
    int rotation = 0;
    pdf::Rect box;  // the visible page box in page space
    std::vector<AnnotationRef> annotations;
};
using PageRef = std::shared_ptr<EditorPage>;

// A page object for every page of `document`, in order.
std::vector<PageRef> pagesOf(const std::shared_ptr<const pdf::MarkupSource>& document);

}  // namespace quarrix::editor
