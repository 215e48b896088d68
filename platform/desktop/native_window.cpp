/*
 * Sends X11 requests for a Qt window over the connection Qt already holds: an input shape made
 * from a region, and a background made from a colour. Both public functions need the xcb platform
 * and a window with a platform handle. Without them, setInputRegion falls back to a Qt window flag
 * and setBackgroundColor does nothing.
 */
#include "platform/desktop/native_window.h"

#include "platform/free_with.h"

#include <QColor>
#include <QGuiApplication>
#include <QRegion>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quarrix::NativeWindow {

namespace {

// xcb hands over replies as malloc'ed memory, so the deleter is free, not delete.
template <typename Reply>
using ReplyHandle = std::unique_ptr<Reply, FreeWith<std::free>>;

xcb_connection_t* x11Connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool hasShapeExtension(xcb_connection_t* connection) {
    // This data is cached by xcb and owned by the connection, so unlike the replies it must not be
    // freed.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    return shape && shape->present;
}

// The region in the server's pixels. A rectangle that falls between pixels at a fractional scale
// grows to cover them: a button's edge must never fall outside what takes its clicks.
std::vector<xcb_rectangle_t> devicePixels(const QRegion& region, qreal scale) {
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(std::size_t(region.rectCount()));
    for (const QRect& rect : region) {
        // At scale 1.5 a rectangle with x 1 and width 3 spans 1.5 to 6, which toAlignedRect widens
        // to 1 to 6: x 1, width 5.
        const QRect scaled = QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale)
                                 .toAlignedRect();
        rectangles.push_back({int16_t(scaled.x()), int16_t(scaled.y()), uint16_t(scaled.width()),
                              uint16_t(scaled.height())});
    }
    return rectangles;
}

// One 8-bit channel placed in the bits `mask` gives it.
uint32_t channel(int value, uint32_t mask) {
    if (mask == 0) return 0;
    // The mask's lowest set bit gives the shift and its bit count the largest value; adding 127
    // rounds to nearest. For mask 0xf800 and value 128: shift 11, top 31, (3968 + 127) / 255 = 16,
    // so the result is 0x8000.
    const int shift = std::countr_zero(mask);
    const uint32_t top = (1u << std::popcount(mask)) - 1;
    return ((uint32_t(value) * top + 127) / 255) << shift;
}

// The pixel value of an opaque `color` in the window's visual; none for a visual without colour
// masks (a palette visual, which no current desktop uses).
std::optional<uint32_t> pixelOf(xcb_connection_t* connection, xcb_window_t window, const QColor& color) {
    const ReplyHandle<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes) return std::nullopt;
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t& visual = *visuals.data;
                // The window's attributes name its visual but carry no colour masks, so the id is
                // looked up in the connection's setup data; the depth comes from the enclosing
                // loop.
                if (visual.visual_id != attributes->visual) continue;
                if (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR && visual._class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                    return std::nullopt;
                const QColor rgb = color.toRgb();
                uint32_t pixel = channel(rgb.red(), visual.red_mask) | channel(rgb.green(), visual.green_mask) |
                                 channel(rgb.blue(), visual.blue_mask);
                // The bits no colour uses are alpha in a 32-bit visual: opaque.
                if (depths.data->depth == 32) pixel |= ~(visual.red_mask | visual.green_mask | visual.blue_mask);
                return pixel;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

void setInputRegion(QWindow* window, const QRegion& region) {
    if (!window) return;
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window->handle() || !hasShapeExtension(connection)) {
        window->setFlag(Qt::WindowTransparentForInput, region.isEmpty());
        return;
    }
    const auto rectangles = devicePixels(region, window->devicePixelRatio());
    // XCB_SHAPE_SO_SET replaces the earlier shape, so with zero rectangles the window takes no
    // pointer input.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window->winId()), 0, 0, uint32_t(rectangles.size()), rectangles.data());
    // xcb buffers requests; without a flush this one could wait until something else is sent on
    // the connection.
    xcb_flush(connection);
}

void setBackgroundColor(QWindow* window, const std::optional<QColor>& color) {
    xcb_connection_t* connection = x11Connection();
    // handle() is tested before winId is called, because winId would create the platform window as
    // a side effect.
    if (!window || !connection || !window->handle()) return;
    const auto id = xcb_window_t(window->winId());
    if (!color) {
        const uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXMAP, &none);
    } else if (const auto pixel = pixelOf(connection, id, *color)) {
        xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &*pixel);
    }
    xcb_flush(connection);
}

}  // namespace quarrix::NativeWindow
