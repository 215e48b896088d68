/*
 * Builds a square of random opaque grey pixels on the first call and returns that same image
 * afterwards.
 */
#include "look/grain.h"

#include <QRandomGenerator>

namespace quarrix::Grain {

const QImage& image() {
    static const QImage noise = [] {
        QImage pixels(96, 96, QImage::Format_RGB32);
        // An image that could not be allocated has no scan lines to write to, so a null image is
        // returned instead.
        if (pixels.isNull()) return QImage();
        QRandomGenerator* random = QRandomGenerator::system();
        for (int y = 0; y < pixels.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                const int grey = int(random->generate64() & 0xff);
                row[x] = qRgb(grey, grey, grey);
            }
        }
        pixels.setDevicePixelRatio(2);
        return pixels;
    }();
    return noise;
}

}  // namespace quarrix::Grain
