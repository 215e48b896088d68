// A row of mutually exclusive segments in one capsule, the current one raised: the look's stand-in
// for a segmented control. Left and right arrow keys move between segments.
#pragma once

#include <QStringList>
#include <QWidget>

namespace quarrix::editor {

class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedPicker(QStringList titles, QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    const QStringList& titles() const { return m_titles; }

    QSize sizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF segment(int index) const;

    QStringList m_titles;
    int m_current = 0;
};

}  // namespace quarrix::editor
