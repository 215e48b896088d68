// The results of the last window job: one row per input file with its status, its name, a link to
// its outputs and the message or size. Rows are rebuilt only when a new list of results arrives.
#pragma once

#include "window/results_model.h"

#include "look/components.h"

namespace quarrix {

class AppState;

class ResultsPanel : public Panel {
    Q_OBJECT
public:
    explicit ResultsPanel(AppState& state, QWidget* parent = nullptr);
    const ResultsModel& model() const { return m_model; }
    void refresh();

private:
    QWidget* makeRow(const ResultRow& row);

    AppState& m_state;
    ResultsModel m_model;
    QWidget* m_rows = nullptr;
};

}  // namespace quarrix
