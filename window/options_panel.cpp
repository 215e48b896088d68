/*
 * Turns the selected tool and the stored options into a list of items, and that list into rows of
 * live widgets. Each change of the options or of the tool runs through refresh, which either
 * rebuilds the content or only writes new values into the widgets already there. A user's action
 * takes the opposite way: the widget's signal calls a function from the model inside write, which
 * passes the change to the state, and the state's signal leads back to refresh. The items and
 * their views are two lists walked by the same indexes, so they have to be filled together and in
 * the same order.
 */
#include "window/options_panel.h"

#include "app/app_state.h"
#include "app/desktop_libraries.h"
#include "look/fonts.h"
#include "look/theme.h"
#include "window/estimate_card.h"
#include "window/file_thumbnail.h"
#include "look/option_controls.h"
#include "window/window_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quarrix {

namespace {

// One factory is shared by every panel. It is returned by reference so that the setter can replace
// it, and it is made on first use, so it is ready whenever it is asked for.
OptionsPanel::EstimateCardFactory& estimateCardFactory() {
    static OptionsPanel::EstimateCardFactory factory = [](AppState& state) { return new EstimateCard(state); };
    return factory;
}

QFont captionFont(const OptionControl& control) { return control.small ? Fonts::rounded(11.5) : Fonts::roundedCallout(); }

// The layout makes the widgets children of the box, so they are hidden, disabled and deleted along
// with it.
QWidget* horizontal(int spacing, std::initializer_list<QWidget*> widgets) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
    return box;
}

ThemedLabel* percentLabel() {
    auto* label = new ThemedLabel(QString(), Fonts::rounded(12.5, QFont::Medium), TextStyle::Secondary);
    // A fixed width keeps the slider beside it from moving when the text gets longer or shorter.
    label->setFixedWidth(44);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

}  // namespace

// The widgets of one control: the one the user works, and those that show its value.
struct OptionsPanel::ControlViews {
    // What the row holds: either the control itself or a box with its captions. Hiding and
    // disabling go through this one, so that the captions follow.
    QWidget* outer = nullptr;
    // Cast back to its concrete class by the control's kind in updateValues, so it has to be the
    // widget made for that kind.
    QWidget* main = nullptr;
    // Set for the two slider kinds only; null for the others.
    ThemedLabel* percent = nullptr;
};

// Cards already shown stay as they are; the new factory is first asked at a panel's next build.
void OptionsPanel::setEstimateCardFactory(EstimateCardFactory factory) { estimateCardFactory() = std::move(factory); }

// The capabilities are kept as a pointer and read again on every refresh, so the caller's object
// has to outlive the panel.
OptionsPanel::OptionsPanel(AppState& state, const OptionsCapabilities* capabilities, QWidget* parent)
    : Panel(QStringLiteral("Options"), "slider.horizontal.3", nullptr, parent),
      m_state(state),
      m_capabilities(capabilities),
      m_tool(state.selectedTool()) {
    connect(&state, &AppState::optionsChanged, this, &OptionsPanel::refresh);
    connect(&state, &AppState::selectedToolChanged, this, &OptionsPanel::refresh);
    refresh();
}

OptionsPanel::~OptionsPanel() {
    // A field that loses the focus as it goes commits its text; by now there is nothing to write to.
    m_closing = true;
    // Deleted here and not left to the base class, which would do it after this class's members
    // are gone, while the controls' slots still use them.
    delete m_body;
}

// Capabilities given to the constructor win over the system's answers, and a tool that needs none
// gets the defaults without waiting for the libraries.
OptionsCapabilities OptionsPanel::capabilities(Tool tool) const {
    if (m_capabilities) return *m_capabilities;
    if (!OptionsCapabilities::asksTheSystem(tool)) return {};
    // The answers come from the encoders' libraries, which the window does not wait for: every
    // choice is offered until they are loaded, and the rows are refreshed then.
    if (!areDesktopLibrariesLoaded()) {
        auto* panel = const_cast<OptionsPanel*>(this);
        // The flag lets only the first call register, however many refreshes come while the
        // libraries load. One callback is enough, since refresh reads whichever tool is selected
        // by then.
        if (!m_awaitsLibraries) whenDesktopLibrariesLoaded(panel, [panel] { panel->refresh(); });
        m_awaitsLibraries = true;
        return {};
    }
    return OptionsCapabilities::systemFor(tool);
}

void OptionsPanel::refresh() {
    const Tool tool = m_state.selectedTool();
    std::vector<OptionItem> items = optionItems(tool, m_state.options(), capabilities(tool));
    const QString shape = optionItemsShape(items);
    // The first call builds because there is no body yet, although m_tool already matches. Without
    // a rebuild the widgets keep their labels, limits, tooltips, enabled state and callbacks, as
    // updateValues touches none of these; a difference there appears only if it alters the shape.
    const bool rebuild = !m_body || tool != m_tool || shape != m_shape;
    m_tool = tool;
    m_items = std::move(items);
    m_shape = shape;
    if (rebuild) build();
    else updateValues();
}

void OptionsPanel::build() {
    ++m_builds;
    // The old content may hold the control whose signal brought us here: it goes once that
    // signal has returned.
    if (m_body) {
        // Deletion waits for the event loop, so without hiding it the old content would still be
        // seen beside the new.
        m_body->hide();
        m_body->deleteLater();
    }
    m_estimateSlot = nullptr;
    // The views point into the old body and must not be reached once it is on its way out.
    m_views.clear();
    m_body = new QWidget;
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    for (const OptionItem& item : m_items) {
        // Every item gets an entry, even one without controls, to keep the indexes equal: a row of
        // two controls, a divider and a row of one give views of sizes 2, 0 and 1.
        m_views.emplace_back();
        switch (item.kind) {
        case OptionItem::Kind::Row:
            column->addWidget(makeRow(item, m_views.back()));
            break;
        case OptionItem::Kind::Note:
            column->addWidget(new Note(item.label, item.symbol));
            break;
        case OptionItem::Kind::Divider:
            column->addWidget(new Divider);
            break;
        case OptionItem::Kind::EstimateSlot: {
            m_estimateSlot = new QWidget;
            m_estimateSlot->setObjectName(QStringLiteral("videoEstimateSlot"));
            auto* slot = new QVBoxLayout(m_estimateSlot);
            slot->setContentsMargins(0, 0, 0, 0);
            // With an empty factory the slot still exists, only hidden, so estimateSlot() is not
            // null.
            if (const auto& factory = estimateCardFactory()) slot->addWidget(factory(m_state));
            else m_estimateSlot->hide();
            column->addWidget(m_estimateSlot);
            break;
        }
        }
    }
    contentLayout()->addWidget(m_body);
    // The pickers, toggles, sliders and number fields were made without their current values; this
    // fills them in.
    updateValues();
}

QWidget* OptionsPanel::makeRow(const OptionItem& item, std::vector<ControlViews>& views) {
    auto* row = new OptionRow(item.label);
    for (const OptionControl& control : item.controls) {
        views.push_back(makeControl(control));
        row->addWidget(views.back().outer);
        // A shortened text takes the row's spare width, so that it is cut no more than it has to
        // be.
        if (control.kind == ControlKind::Text && control.elided) row->contentLayout()->setStretchFactor(views.back().outer, 1);
    }
    return row;
}

// The control belongs to m_items, which the next refresh replaces, possibly while a slot is still
// running. The slots therefore copy the callbacks and limits they need and never hold on to the
// control itself.
OptionsPanel::ControlViews OptionsPanel::makeControl(const OptionControl& control) {
    ControlViews views;
    switch (control.kind) {
    case ControlKind::Segmented: {
        auto* picker = new SegmentedControl(control.choices, control.width);
        connect(picker, &SegmentedControl::chosen, this, [this, choose = control.choose](int index) {
            write([&](ToolOptions& options) { choose(options, index); });
        });
        views.outer = views.main = picker;
        break;
    }
    case ControlKind::PopUp: {
        auto* button = new PopUpButton(control.choices, control.width);
        connect(button, &PopUpButton::chosen, this, [this, choose = control.choose](int index) {
            write([&](ToolOptions& options) { choose(options, index); });
        });
        views.outer = views.main = button;
        break;
    }
    case ControlKind::Checkbox:
    case ControlKind::Switch: {
        auto* toggle = new ToggleButton(control.text, control.kind == ControlKind::Checkbox ? ToggleButton::Look::Checkbox
                                                                                          : ToggleButton::Look::Switch);
        connect(toggle, &QAbstractButton::toggled, this, [this, set = control.toggle](bool on) {
            write([&](ToolOptions& options) { set(options, on); });
        });
        views.outer = views.main = toggle;
        break;
    }
    case ControlKind::QualitySlider:
    case ControlKind::VideoQualitySlider: {
        const bool video = control.kind == ControlKind::VideoQualitySlider;
        auto* slider = new Slider(ToolOptions::minimumQuality, ToolOptions::maximumQuality, video ? 0 : 0.05, control.width);
        connect(slider, &Slider::moved, this, [this, slide = control.slide](double value) {
            write([&](ToolOptions& options) { slide(options, value); });
        });
        views.main = slider;
        views.percent = percentLabel();
        if (video) {
            const auto end = [](const QString& text) {
                return new ThemedLabel(text, Fonts::rounded(11.5), TextStyle::Secondary);
            };
            views.outer = horizontal(8, {end(QStringLiteral("Smaller")), slider, end(QStringLiteral("Better")), views.percent});
        } else {
            views.outer = horizontal(8, {slider, views.percent});
        }
        break;
    }
    case ControlKind::NumberField: {
        auto* field = new NumberField(control.width);
        field->setToolTip(OptionTexts::rangeHelp(control.lower, control.upper, control.text, QLocale()));
        field->editor()->setAccessibleName(control.text);
        connect(field, &NumberField::committed, this,
                [this, field, enter = control.enter, lower = control.lower, upper = control.upper](const QString& text) {
                    // Tested here as well as in write, because the lines below touch the editor
                    // and the views, which are being destroyed by then.
                    if (m_closing) return;
                    if (const auto typed = OptionTexts::parseWholeNumber(text, QLocale())) {
                        // A number out of range is moved to the nearest limit: with limits 1 and
                        // 100, typing 500 stores 100 and typing 0 stores 1.
                        const std::int64_t value = std::clamp(*typed, lower, upper);
                        write([&](ToolOptions& options) { enter(options, value); });
                    }
                    // Unreadable text writes nothing, and the field shows the stored number again
                    // (also when the clamped number is the one already stored).
                    field->editor()->setModified(false);
                    updateValues();
                });
        views.main = field;
        views.outer = horizontal(4, {field, new ThemedLabel(control.text, Fonts::rounded(12.5), TextStyle::Secondary)});
        break;
    }
    case ControlKind::Text: {
        const TextStyle style = control.secondary ? TextStyle::Secondary : TextStyle::Primary;
        QWidget* words;
        if (control.elided) {
            // Cutting in the middle keeps both the start of the path and its last part readable.
            auto* elided = new ElidedLabel(captionFont(control), style, Qt::ElideMiddle);
            elided->setText(control.text);
            elided->setToolTip(control.text);  // the whole path, where the row had to cut it
            elided->setMaximumWidth(380);
            words = elided;
        } else {
            words = new ThemedLabel(control.text, captionFont(control), style);
        }
        if (control.symbol.empty()) views.outer = words;
        else views.outer = horizontal(5, {new SymbolView(control.symbol, captionFont(control).pixelSize() + 2, style), words});
        views.main = words;
        break;
    }
    case ControlKind::Button: {
        auto* button = new SmallButton(control.text);
        connect(button, &QAbstractButton::clicked, this, [this, action = control.action] { run(action); });
        views.outer = views.main = button;
        break;
    }
    case ControlKind::Thumbnail: {
        auto* thumbnail = new FileThumbnail(control.width);
        thumbnail->setFile(control.text.toStdString());
        views.outer = views.main = thumbnail;
        break;
    }
    case ControlKind::Pill: {
        auto* pill = new Pill(control.text, control.symbol);
        pill->setToolTip(control.help);
        views.outer = views.main = pill;
        break;
    }
    }
    views.outer->setEnabled(control.enabled);
    // Not yet in a row: showing it now would make it a window of its own.
    if (!control.visible) views.outer->hide();
    // This replaces a tooltip set above, such as a number field's range; an empty help text leaves
    // that one in place.
    if (!control.help.isEmpty()) views.main->setToolTip(control.help);
    return views;
}

// The casts rely on the widgets having been built from items of the same shape. Kinds that fall to
// the default show nothing that changes between builds, apart from their visibility.
void OptionsPanel::updateValues() {
    for (std::size_t itemIndex = 0; itemIndex < m_items.size() && itemIndex < m_views.size(); ++itemIndex) {
        const auto& controls = m_items[itemIndex].controls;
        for (std::size_t index = 0; index < controls.size() && index < m_views[itemIndex].size(); ++index) {
            const OptionControl& control = controls[index];
            const ControlViews& views = m_views[itemIndex][index];
            views.outer->setVisible(control.visible);
            switch (control.kind) {
            case ControlKind::Segmented:
                static_cast<SegmentedControl*>(views.main)->setSelected(control.selected);
                break;
            case ControlKind::PopUp:
                static_cast<PopUpButton*>(views.main)->setSelected(control.selected);
                break;
            case ControlKind::Checkbox:
            case ControlKind::Switch:
                static_cast<ToggleButton*>(views.main)->setShownChecked(control.checked);
                break;
            case ControlKind::QualitySlider:
            case ControlKind::VideoQualitySlider:
                static_cast<Slider*>(views.main)->setShownValue(control.value);
                views.percent->setText(control.text);
                break;
            case ControlKind::NumberField:
                static_cast<NumberField*>(views.main)->setShownText(OptionTexts::wholeNumber(control.number, QLocale()));
                break;
            default:
                break;
            }
        }
    }
}

// Returns the first match in display order, even if that control is hidden at the moment.
QWidget* OptionsPanel::controlFor(const std::string& field) const {
    for (std::size_t itemIndex = 0; itemIndex < m_items.size() && itemIndex < m_views.size(); ++itemIndex) {
        const auto& controls = m_items[itemIndex].controls;
        for (std::size_t index = 0; index < controls.size() && index < m_views[itemIndex].size(); ++index)
            if (controls[index].field == field) return m_views[itemIndex][index].main;
    }
    return nullptr;
}

// The state's signal can bring a rebuild before this returns, so a caller must not keep references
// into m_items or m_views across it.
void OptionsPanel::write(const std::function<void(ToolOptions&)>& change) {
    if (!m_closing) m_state.updateOptions(change);
}

void OptionsPanel::run(OptionAction action) {
    switch (action) {
    case OptionAction::ChooseOutputFolder:
        m_state.chooseOutputFolder();
        break;
    case OptionAction::ChooseAudioVideoImage:
        m_state.chooseAudioVideoImage();
        break;
    case OptionAction::None:
        break;
    }
}

}  // namespace quarrix
