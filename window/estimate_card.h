// The size estimate of the video compression options: the selected videos with their size, the
// size they will be encoded to, the planned picture size and the length, and the expected saving.
// It follows the window's videos and options by itself, asks the shared store to read the facts
// of new or changed files, and redraws from the stored facts whenever they or the options change.
#pragma once

#include "catalog/tool_options.h"
#include "window/video_estimate_model.h"

#include <QWidget>

class QVBoxLayout;

namespace quarrix {

class AppState;

class EstimateCard : public QWidget {
    Q_OBJECT
public:
    explicit EstimateCard(AppState& state, VideoInfoStore& store = VideoInfoStore::shared(), QWidget* parent = nullptr);

    const VideoEstimateModel& model() const { return m_model; }
    const std::vector<std::filesystem::path>& files() const { return m_files; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followFiles();
    void refresh();
    QWidget* makeLine(const EstimateLine& line);
    QWidget* makeTotals();

    AppState& m_state;
    VideoInfoStore& m_store;
    std::vector<std::filesystem::path> m_files;
    VideoEstimateModel m_model;
    QWidget* m_spinner;
    QVBoxLayout* m_body;
    QWidget* m_content = nullptr;
};

}  // namespace quarrix
