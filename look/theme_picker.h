// The theme picker of the settings page: a row of live previews, one per theme (wrapped onto more
// rows when the page is too narrow for five). Each swatch paints
// a miniature window from its theme's own palette, in that theme's own light or dark look (the
// classic one follows the window), so the user sees a theme before choosing it. A click reports
// the theme; the application writes it into the options, which applies it. Each item is a real
// button under the painted row (named "Classic theme" and so on, checked when selected), so the
// picker works from the keyboard and with assistive technology too.
#pragma once

#include "catalog/option_enums.h"
#include "look/palette.h"
#include "look/surface.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <optional>

namespace quarrix {

// The scheme a swatch of the theme draws in, given the scheme around it.
ColorScheme swatchScheme(AppTheme theme, ColorScheme surrounding);
// A swatch of w × h = box's size; the selection ring and badge use the applied theme's accent.
void paintThemeSwatch(QPainter& painter, const QRectF& box, AppTheme theme, bool selected, ColorScheme surrounding);

class ThemePicker : public QWidget, public CastsShadow {
    Q_OBJECT

public:
    explicit ThemePicker(AppTheme selected, QWidget* parent = nullptr);

    AppTheme selectedTheme() const { return m_selected; }
    void setSelectedTheme(AppTheme theme);
    std::optional<AppTheme> hoveredTheme() const { return m_hovered; }
    // The scale and shadow radius a swatch is drawn with now (for tests).
    qreal swatchScale(AppTheme theme) const;
    qreal swatchShadowRadius(AppTheme theme) const;
    // Where the item of a theme lies, in the picker's coordinates.
    QRect itemRect(AppTheme theme) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    std::vector<ShadowSpec> castShadows() const override;

signals:
    void themeChosen(AppTheme theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class ThemePickerItem;
    QRectF swatchRect(AppTheme theme) const;
    void setHovered(std::optional<AppTheme> theme);
    // The pointer left an item: the hover ends only if it is still that item's.
    void leave(AppTheme theme);
    void choose(AppTheme theme);

    AppTheme m_selected;
    std::optional<AppTheme> m_hovered;
    std::array<QVariantAnimation, 5> m_hoverProgress;  // 0 at rest, 1 hovered
    std::array<QAbstractButton*, 5> m_items{};
};

}  // namespace quarrix
