/*
 * Holds one content widget made by a factory and swaps it for a new one when the theme changes,
 * while a change of colour scheme only repaints what is there.
 */
#include "look/follows_theme.h"

#include "look/theme_center.h"

#include <QVBoxLayout>

namespace quarrix {

FollowsTheme::FollowsTheme(ContentFactory factory, QWidget* parent) : QWidget(parent), m_factory(std::move(factory)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rebuild();
    connect(&ThemeCenter::shared(), &ThemeCenter::themeChanged, this, &FollowsTheme::rebuild);
    connect(&ThemeCenter::shared(), &ThemeCenter::colorSchemeChanged, this, &FollowsTheme::repaintAll);
}

void FollowsTheme::rebuild() {
    QWidget* fresh = m_factory();
    if (m_content) {
        layout()->replaceWidget(m_content, fresh);
        // The old content stays a child until the event loop deletes it, so it is hidden at once;
        // the delay lets a handler inside it that changed the theme finish.
        m_content->hide();
        m_content->deleteLater();
    } else {
        layout()->addWidget(fresh);
    }
    m_content = fresh;
}

void FollowsTheme::repaintAll() {
    update();
    for (QWidget* child : findChildren<QWidget*>()) child->update();
}

}  // namespace quarrix
