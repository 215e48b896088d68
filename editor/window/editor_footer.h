// The editor window's footer row: the page label with the page's rotate and delete buttons, the
// mode's hint, the save options, the save status line and the two save buttons; it scrolls
// across where the window is narrower than it. Also the save options in their full form, as the
// Save As dialog's accessory.
#pragma once

#include "editor/pdf_editor.h"
#include "look/surface.h"

#include <QAbstractButton>

#include <functional>
#include <vector>

class QLabel;

namespace quarrix {
class StyledButton;
}

namespace quarrix::editor {

class IconButton;

// One entry of the save status line, decided from the editor alone.
struct SaveStatus {
    enum class Tint { Accent, Orange, Green, Secondary };
    enum class Action { None, RevealNotice, RevealSaved };
    QString text;
    std::string symbol;
    Tint tint = Tint::Secondary;
    QString help;
    Action action = Action::None;
};
SaveStatus saveStatus(const PdfEditor& editor);

// A small switch (compact save options).
class SwitchToggle : public QAbstractButton {
    Q_OBJECT

public:
    explicit SwitchToggle(const QString& caption, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SaveOptionsView : public QWidget {
    Q_OBJECT

public:
    SaveOptionsView(PdfEditor& editor, bool compact, QWidget* parent = nullptr);
    void refresh();

private:
    PdfEditor& m_editor;
    QAbstractButton* m_flatten;
    QAbstractButton* m_compress;
    QAbstractButton* m_keepPassword;
};

// The status line: a symbol in its colour and the text, clickable when it is a link.
class StatusLine : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 40;
    // Its symbol alone, where even the hint beside it is down to its own.
    static constexpr int symbolWidth = 13;

    explicit StatusLine(QWidget* parent = nullptr);
    void setStatus(const SaveStatus& status);
    const SaveStatus& status() const { return m_status; }
    QSize sizeHint() const override;
    // Whether its text shows beside its symbol (not where the row left it only the symbol's room).
    bool showsText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    SaveStatus m_status;
};

class EditorFooter : public SurfaceWidget {
    Q_OBJECT

public:
    // `reveal` shows files in the file manager.
    EditorFooter(PdfEditor& editor, std::function<void(const std::filesystem::path&)> reveal, QWidget* parent = nullptr);
    void refresh();
    // The controls Tab moves through, in order.
    std::vector<QWidget*> tabStops() const;

    QLabel* pageLabel() const { return m_pageLabel; }
    StatusLine* statusLine() const { return m_status; }
    StyledButton* saveButton() const { return m_save; }
    StyledButton* saveAsButton() const { return m_saveAs; }
    IconButton* deletePageButton() const { return m_deletePage; }

    // The hint's width while there is room, and its narrowest (its symbol alone).
    static constexpr int hintWidth = 130;
    static constexpr int hintSymbolWidth = 16;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHint();

    PdfEditor& m_editor;
    QWidget* m_row;
    QLabel* m_pageLabel;
    IconButton* m_deletePage;
    QWidget* m_hint = nullptr;
    SaveOptionsView* m_options;
    StatusLine* m_status = nullptr;
    StyledButton* m_saveAs;
    StyledButton* m_save;
};

}  // namespace quarrix::editor
