// Animations that honour the desktop's wish for less motion. Views ask Motion for the animation
// to run (none when motion is reduced) and for hover scales (1 when reduced). Animations only
// ever animate painted values (a scale, an opacity, a shadow radius), never layout.
#pragma once

#include <QEasingCurve>

#include <optional>

class QVariantAnimation;
class QVariant;

namespace quarrix {

struct Animation {
    int durationMs;
    QEasingCurve::Type curve;

    static Animation easeOut(int durationMs) { return {durationMs, QEasingCurve::OutCubic}; }
    static Animation easeInOut(int durationMs) { return {durationMs, QEasingCurve::InOutCubic}; }
};

namespace Motion {

// True while the desktop asks to reduce motion; the current value on every call.
bool reduced();
// The animation given, or none when motion is reduced.
std::optional<Animation> gentle(std::optional<Animation> animation);
// The scale when hovering and motion is not reduced, otherwise 1.
qreal hoverScale(bool hovering, qreal scale);
// Runs animation towards target with the given animation, or jumps there at once when there is
// none (reduced motion, or a change that has no animation of its own).
void animate(QVariantAnimation& animation, const QVariant& target, std::optional<Animation> how);

}  // namespace Motion
}  // namespace quarrix
