// The desktop clipboard through Qt (needs a QGuiApplication).
#pragma once

#include "platform/desktop/desktop_services.h"

namespace quarrix {

class SystemClipboard : public Clipboard {
public:
    bool setText(const QString& text) override;
};

}  // namespace quarrix
