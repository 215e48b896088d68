// The fine noise that gives glossy chips their texture: 96 × 96 random grey pixels, drawn at
// double density (48 × 48 design pixels), made once per run and shared.
#pragma once

#include <QImage>

namespace quarrix::Grain {

const QImage& image();

}  // namespace quarrix::Grain
