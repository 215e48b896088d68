// The "Recent" section at the foot of the main column: the six newest finished jobs as cards in
// as many columns of at least 240 as fit, "Latest 6 of N" when there are more, and a placeholder
// before the first job ends. Each card names the tool's group, marks a stopped or troubled job,
// says what it worked on, its summary and when it ended, and selects its outputs in the file
// manager. The section rebuilds its cards only when the history changes.
#pragma once

#include "look/surface.h"
#include "window/recent_jobs_model.h"

#include <QAbstractButton>
#include <QWidget>

class QGridLayout;
class QVBoxLayout;

namespace quarrix {

class AppState;
class ThemedLabel;

class RecentCard : public SurfaceWidget {
    Q_OBJECT
public:
    explicit RecentCard(const RecentCardModel& card, QWidget* parent = nullptr);
    const RecentCardModel& model() const { return m_model; }
    // The reveal button; null when the job wrote nothing.
    QAbstractButton* revealButton() const { return m_reveal; }

signals:
    void revealRequested(const quarrix::Paths& outputs);

private:
    RecentCardModel m_model;
    QAbstractButton* m_reveal = nullptr;
};

class RecentSection : public QWidget {
    Q_OBJECT
public:
    explicit RecentSection(AppState& state, QWidget* parent = nullptr);

    const RecentJobsModel& model() const { return m_model; }
    std::vector<RecentCard*> cards() const { return m_cards; }
    int columnCount() const { return m_columns; }
    ThemedLabel* countLabel() const { return m_count; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void reflow();

    AppState& m_state;
    RecentJobsModel m_model;
    ThemedLabel* m_count;
    QVBoxLayout* m_body;
    QWidget* m_content = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<RecentCard*> m_cards;
    int m_columns = 0;
};

}  // namespace quarrix
