// The files card of the main column: an empty drop zone, or the selection card with its headline,
// summary, thumbnails, run button, status line and warning, and the list of chosen inputs. It
// follows the application state and updates in place: rows are reused and only rebuilt when the
// list of inputs changes.
#pragma once

#include "window/files_panel_model.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace quarrix {

class AppState;
class CountBadge;
class ElidedLabel;
class FileThumbnail;
class InputRow;
class LinkButton;
class StyledButton;
class ThemedLabel;
class ThumbnailLoader;

class FilesPanel : public QWidget {
    Q_OBJECT
public:
    explicit FilesPanel(AppState& state, ThumbnailLoader* loader = nullptr, QWidget* parent = nullptr);

    const FilesPanelModel& model() const { return m_model; }
    StyledButton* runButton() const { return m_run; }
    LinkButton* revealLink() const { return m_reveal; }
    // Runs the tool when the run button is enabled (the button and Ctrl+Return).
    void runIfEnabled();
    // Rebuilds the model from the state and updates the views.
    void refresh();

private:
    QWidget* makeEmptyZone();
    QWidget* makeSelectionCard();
    void apply(const FilesPanelModel& model);
    void applyThumbnails(const FilesPanelModel& model);
    void applyRows(const FilesPanelModel& model);
    void applyWarning(const QString& warning);

    AppState& m_state;
    ThumbnailLoader* m_loader;
    FilesPanelModel m_model;

    QWidget* m_emptyZone = nullptr;
    ThemedLabel* m_dropTitle = nullptr;
    QWidget* m_selection = nullptr;
    ThemedLabel* m_headline = nullptr;
    ThemedLabel* m_summary = nullptr;
    QWidget* m_strip = nullptr;
    std::vector<FileThumbnail*> m_thumbnails;
    CountBadge* m_badge = nullptr;
    StyledButton* m_run = nullptr;
    QWidget* m_statusRow = nullptr;
    ElidedLabel* m_status = nullptr;
    LinkButton* m_reveal = nullptr;
    QVBoxLayout* m_cardLayout = nullptr;
    QWidget* m_warning = nullptr;
    QString m_warningText;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<InputRow*> m_rows;
    ThemedLabel* m_overflow = nullptr;
};

}  // namespace quarrix
