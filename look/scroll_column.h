// The scrolling the windows share (the main window's column and settings page, the editor's
// toolbar and footer rows): a transparent scroll area with a thin rounded thumb in the secondary
// text colour that follows light and dark, over content that paints its cards' shadows so they
// scroll with them.
#pragma once

#include "look/surface.h"

#include <QScrollArea>

namespace quarrix {

// Content that paints the shadows of the cards inside it. A card's shadow reaches past the card,
// where Qt does not repaint when the card moves or goes: so whenever the sections inside are laid
// out anew (a section shown or hidden, the options of another tool), the whole content repaints,
// and no outline of a card is left where it was.
class ShadowedContent : public QWidget, public ShadowHost {
    Q_OBJECT
public:
    explicit ShadowedContent(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

enum class ScrollAxis { Vertical, Horizontal };

// A frameless, transparent scroll area with the thin thumb along its axis (the main column and
// the settings page scroll down, the editor's rows across); across only where its content is
// wider than it.
QScrollArea* makeThinScrollArea(ScrollAxis axis = ScrollAxis::Vertical);

// A row that scrolls across where the window is narrower than its content (the editor's toolbar
// and footer): as tall as the content, and the thin thumb's height more only while it shows.
QScrollArea* makeScrollingRow(QWidget* content);

// Puts content that paints no background of its own into a transparent scroll area: the area
// would otherwise fill it, and hide what is behind it, with the window colour.
void setTransparentContent(QScrollArea* area, QWidget* content);

}  // namespace quarrix
