// The running job's card: the tool, "3 of 10 · 30%", the waiting count, a progress bar and the
// Pause/Resume, Stop and Cancel All buttons. It follows the state's progress and updates its
// texts and bar in place.
#pragma once

#include "window/running_card_model.h"

#include "look/surface.h"

class QHBoxLayout;

namespace quarrix {

class AppState;
class ElidedLabel;
class IconChip;
class StyledButton;
class ThemedLabel;

class ProgressTrack : public QWidget {
    Q_OBJECT
public:
    explicit ProgressTrack(QWidget* parent = nullptr);
    void setModel(const RunningCardModel& model);
    // The width of the filled part as last painted.
    double filledWidth() const { return m_model.barWidth(width()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RunningCardModel m_model;
};

class RunningCard : public SurfaceWidget {
    Q_OBJECT
public:
    explicit RunningCard(AppState& state, QWidget* parent = nullptr);
    const RunningCardModel& model() const { return m_model; }
    void refresh();

private:
    AppState& m_state;
    RunningCardModel m_model;
    std::optional<Tool> m_chipTool;
    QHBoxLayout* m_header;
    IconChip* m_chip = nullptr;
    ElidedLabel* m_title;
    ThemedLabel* m_progress;
    ThemedLabel* m_waiting;
    ProgressTrack* m_track;
    StyledButton* m_pause;
    StyledButton* m_cancelAll;
};

}  // namespace quarrix
