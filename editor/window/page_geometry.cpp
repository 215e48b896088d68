/*
 * Works out a page's turned size and its page-to-screen transform.
 */
#include "editor/window/page_geometry.h"

namespace quarrix::editor {

QSizeF turnedSize(const EditorPage& page) {
    const bool sideways = page.rotation == 90 || page.rotation == 270;
    return sideways ? QSizeF(page.box.height, page.box.width) : QSizeF(page.box.width, page.box.height);
}

QTransform pageToView(const EditorPage& page, double scale) {
    const double width = page.box.width;
    const double height = page.box.height;
    // Flips y and moves the box's top-left corner to the origin. The turn then brings the page
    // back to the origin: at 90, the bottom-left corner goes from (0, height) to (0, 0).
    QTransform matrix(1, 0, 0, -1, -page.box.x, page.box.y + height);
    switch (page.rotation) {
    case 90: matrix *= QTransform(0, 1, -1, 0, height, 0); break;
    case 180: matrix *= QTransform(-1, 0, 0, -1, width, height); break;
    case 270: matrix *= QTransform(0, -1, 1, 0, 0, width); break;
    default: break;
    }
    return matrix * QTransform::fromScale(scale, scale);
}

}  // namespace quarrix::editor
