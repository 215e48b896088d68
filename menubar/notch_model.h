// The activity pill's state: its phase, whether the pointer rests on it, the finished job it
// shows, and the height of the top bar it hangs under, with the size rules that turn those into
// the shape's compact, expanded and current sizes. The controller writes it; the view paints it.
#pragma once

#include "app/job_record.h"

#include <QObject>
#include <QPainterPath>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace quarrix {

struct NotchPhase {
    enum class Kind { Done, Hidden, Active };
    Kind kind = Kind::Hidden;
    QUuid finished;  // the record shown, for Done

    static NotchPhase done(const QUuid& id) { return {Kind::Done, id}; }
    static NotchPhase hidden() { return {Kind::Hidden, {}}; }
    static NotchPhase active() { return {Kind::Active, {}}; }
    bool isDone() const { return kind == Kind::Done; }
    bool isHidden() const { return kind == Kind::Hidden; }
    bool operator==(const NotchPhase& other) const {
        return kind == other.kind && (kind != Kind::Done || finished == other.finished);
    }
};

class NotchModel : public QObject {
    Q_OBJECT

public:
    static constexpr qreal wing = 70;
    static constexpr qreal expandedWidth = 430;
    static constexpr qreal expandedExtra = 80;

    using QObject::QObject;

    NotchPhase phase() const { return m_phase; }
    bool hovering() const { return m_hovering; }
    const std::optional<JobRecord>& finished() const { return m_finished; }
    // Linux screens have no camera notch: the width stays 0 and the height is the top bar's.
    qreal notchWidth() const { return m_notchWidth; }
    qreal notchHeight() const { return m_notchHeight; }

    // Every assignment announces a change, also of an equal value.
    void setPhase(NotchPhase phase);
    void setHovering(bool hovering);
    void setFinished(std::optional<JobRecord> finished);
    void setNotchSize(qreal width, qreal height);

    QSizeF compactSize() const;
    QSizeF expandedSize() const;
    // The body's size now: the notch itself while hidden, expanded while hovered, else compact.
    QSizeF shapeSize() const;

signals:
    void changed();

private:
    NotchPhase m_phase;
    bool m_hovering = false;
    std::optional<JobRecord> m_finished;
    qreal m_notchWidth = 0;
    qreal m_notchHeight = 32;
};

// The pill's outline in rect (y down): the top corners flare outward by topRadius into the bar
// above, the bottom corners are rounded by bottomRadius. The bottom radius is held to half the
// body's height and half its width, so a narrow shape never crosses its own outline.
QPainterPath notchShapePath(const QRectF& rect, qreal topRadius, qreal bottomRadius);

}  // namespace quarrix
