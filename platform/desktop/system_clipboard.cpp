#include "platform/desktop/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quarrix {

bool SystemClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text, QClipboard::Clipboard);
    // The clipboard reports no failure of its own; reading back tells whether it took the text.
    return clipboard->text(QClipboard::Clipboard) == text;
}

}  // namespace quarrix
