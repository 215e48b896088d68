/*
 * Decides whether a change is animated or made at once, and carries it out on an animation object
 * owned by the caller.
 */
#include "look/motion.h"

#include "platform/desktop/system_appearance.h"

#include <QVariantAnimation>

namespace quarrix::Motion {

bool reduced() { return SystemAppearance::shared().reduceMotion(); }

std::optional<Animation> gentle(std::optional<Animation> animation) {
    if (reduced()) return std::nullopt;
    return animation;
}

qreal hoverScale(bool hovering, qreal scale) {
    // The desktop setting is consulted only while hovering.
    if (!hovering || reduced()) return 1;
    return scale;
}

void animate(QVariantAnimation& animation, const QVariant& target, std::optional<Animation> how) {
    // Read before anything is changed, so an animation redirected halfway goes on from the value
    // now shown and does not jump back to its old start.
    const QVariant from = animation.currentValue().isValid() ? animation.currentValue() : animation.startValue();
    animation.stop();
    if (!how || how->durationMs <= 0) {
        // setStartValue/setEndValue with a zero duration would still wait for the event loop.
        animation.setStartValue(target);
        animation.setEndValue(target);
        animation.setDuration(0);
        animation.setCurrentTime(0);
        // Sent explicitly so that listeners hear of the target even when the steps above left the
        // current value unchanged.
        emit animation.valueChanged(target);
        return;
    }
    animation.setStartValue(from.isValid() ? from : target);
    animation.setEndValue(target);
    animation.setDuration(how->durationMs);
    animation.setEasingCurve(how->curve);
    animation.start();
}

}  // namespace quarrix::Motion
