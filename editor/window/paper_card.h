// The white card that frames a saved signature or a font preview, in every theme: paper stays
// paper. A selected card has an accent ring; every card casts a small shadow (painted by the
// nearest shadow host) and takes clicks anywhere on it, its content included.
#pragma once

#include "look/surface.h"

#include <QAbstractButton>

class QVBoxLayout;

namespace quarrix::editor {

class PaperCard : public QAbstractButton, public CastsShadow {
    Q_OBJECT

public:
    // content is stretched to the card's width and given the fixed height; the card takes it.
    PaperCard(QWidget* content, int height, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
};

}  // namespace quarrix::editor
