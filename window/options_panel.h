// The "Options" card of the main column: the selected tool's settings, built from the options
// panel model. It keeps no copy of the options: every control writes its one field through
// AppState at once (the state saves the record), and every change of the record or the tool
// gives the panel a fresh model. When only values changed the controls are updated in place, so
// a slider being dragged or a field being typed into stays; when rows, notes or choices changed
// the content is built again.
//
// Video compression shows the size estimate card between the "Keep the sound" row and its note,
// made afresh each time the video rows are built (its facts live in a shared store). Tests may
// install another factory with setEstimateCardFactory; an empty one leaves the place hidden.
#pragma once

#include "look/components.h"
#include "window/options_panel_model.h"

#include <functional>

class QVBoxLayout;

namespace quarrix {

class AppState;

class OptionsPanel : public Panel {
    Q_OBJECT
public:
    using EstimateCardFactory = std::function<QWidget*(AppState& state)>;
    static void setEstimateCardFactory(EstimateCardFactory factory);

    // Shows the options of the state's selected tool and follows it. Without capabilities the
    // panel asks this computer what each tool needs.
    explicit OptionsPanel(AppState& state, const OptionsCapabilities* capabilities = nullptr, QWidget* parent = nullptr);
    ~OptionsPanel() override;

    Tool tool() const { return m_tool; }
    const std::vector<OptionItem>& items() const { return m_items; }
    // The widget the user works of the first control bound to the field (the picker, the
    // switch, the slider, the field), or null.
    QWidget* controlFor(const std::string& field) const;
    // The place of the video size estimate card; null unless the video compression rows are shown.
    QWidget* estimateSlot() const { return m_estimateSlot; }
    // How many times the content was built (a changed value alone must not build it again).
    int builds() const { return m_builds; }

private:
    struct ControlViews;

    void refresh();
    void build();
    void updateValues();
    QWidget* makeRow(const OptionItem& item, std::vector<ControlViews>& views);
    ControlViews makeControl(const OptionControl& control);
    void write(const std::function<void(ToolOptions&)>& change);
    void run(OptionAction action);
    OptionsCapabilities capabilities(Tool tool) const;

    AppState& m_state;
    const OptionsCapabilities* m_capabilities;
    mutable bool m_awaitsLibraries = false;
    Tool m_tool;
    std::vector<OptionItem> m_items;
    QString m_shape;
    QWidget* m_body = nullptr;
    QWidget* m_estimateSlot = nullptr;
    std::vector<std::vector<ControlViews>> m_views;  // per item, per control
    int m_builds = 0;
    bool m_closing = false;
};

}  // namespace quarrix
