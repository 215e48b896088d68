// The root of a window's content that follows the theme. When the theme centre announces a new
// theme, the content is thrown away and built again by its factory, so every view starts afresh
// in the new palette; when only light and dark swap, the content is kept and repainted.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quarrix {

class FollowsTheme : public QWidget {
    Q_OBJECT

public:
    using ContentFactory = std::function<QWidget*()>;
    explicit FollowsTheme(ContentFactory factory, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

private:
    void rebuild();
    void repaintAll();

    ContentFactory m_factory;
    QPointer<QWidget> m_content;
};

}  // namespace quarrix
