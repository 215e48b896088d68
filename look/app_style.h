// The application's widget style: the one it would have had (Fusion on most desktops), with the few
// pictures it would read from image files drawn instead. Reading one, as the menu bar does for its
// overflow arrow when it is made, has Qt's image reader load and ask every image format plugin
// (GIF, ICO, JPEG with libjpeg) before the window's first frame.
#pragma once

#include <QProxyStyle>

namespace quarrix {

class AppStyle : public QProxyStyle {
public:
    // Made once the application object exists, before the style is set.
    AppStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace quarrix
