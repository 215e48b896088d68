// One chosen file or folder in the files panel: its thumbnail, its name shortened in the middle,
// a "Folder" pill for folders, and a remove button that shows fully while the pointer is over the
// row. A row can be pointed at another input, so the list reuses its rows.
#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>

namespace quarrix {

class ElidedLabel;
class FileThumbnail;
class Pill;
class SymbolButton;
class ThumbnailLoader;

class InputRow : public QWidget {
    Q_OBJECT
public:
    InputRow(ThumbnailLoader* loader, std::function<void(const std::filesystem::path&)> remove,
             QWidget* parent = nullptr);
    void setInput(const std::filesystem::path& input);
    const std::filesystem::path& input() const { return m_input; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::filesystem::path m_input;
    bool m_hovering = false;
    FileThumbnail* m_thumbnail;
    ElidedLabel* m_name;
    Pill* m_folder;
    SymbolButton* m_remove;
};

}  // namespace quarrix
