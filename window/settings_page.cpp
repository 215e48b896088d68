/*
 * Builds the settings page as a scrolling column of cards and keeps its controls in step with the
 * application's options. A change made in a control is written with AppState::updateOptions(), and
 * the optionsChanged signal runs followOptions(), which sets the option controls from the stored
 * values. Work outside the options goes through SettingsServices, whose functions and probe may be
 * empty and are tested before use. The cards must be made before followOptions() first runs, since
 * it uses the theme picker, the appearance picker and the list of toggles that the make functions
 * fill in.
 */
#include "window/settings_page.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/extension_probe.h"
#include "app/service_actions.h"
#include "convert/media/lame.h"
#include "look/components.h"
#include "look/fonts.h"
#include "look/pastel_background.h"
#include "look/styled_button.h"
#include "look/theme.h"
#include "look/theme_picker.h"
#include "window/file_manager_menu.h"
#include "look/scroll_column.h"
#include "look/option_controls.h"
#include "window/settings_controls.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#ifndef QUARRIX_VERSION
// Lets the code build without a version from the build settings. The empty text then reaches
// SettingsTexts::version(), which has its own fallback.
#define QUARRIX_VERSION ""
#endif

namespace quarrix {

namespace {

// Text on a filled capsule: the version on the accent, the menu's "On" on green or "Off" on
// orange. The colours are asked for when painting, so they follow the theme.
class Capsule : public QWidget {
public:
    Capsule(const QString& text, qreal pointSize, QSize padding, std::function<QColor()> fill, std::function<QColor()> ink)
        : m_text(text), m_fill(std::move(fill)), m_ink(std::move(ink)) {
        setFont(Fonts::rounded(pointSize, QFont::DemiBold));
        // The size is worked out once from the text, so a capsule is replaced rather than given
        // new text. The font must be set first, as fontMetrics() measures with the widget's
        // current font. A padding of 9 by 3 adds 18 to the width and 6 to the height.
        setFixedSize(fontMetrics().horizontalAdvance(text) + 2 * padding.width(), fontMetrics().height() + 2 * padding.height());
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill());
        const QRectF box(rect());
        // A radius of half the height turns both ends into half circles.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(m_ink());
        painter.drawText(box, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    std::function<QColor()> m_fill;
    std::function<QColor()> m_ink;
};

Capsule* statusPill(bool on) {
    // The flag is captured by value because the fill function runs at each paint, long after this
    // call has returned.
    return new Capsule(SettingsTexts::menuStatus(on), 11.5, QSize(9, 3), [on] { return on ? Theme::statusGreen() : Theme::statusOrange(); },
                       [] { return QColor(Qt::white); });
}

// Passes the theme functions themselves, not their results, so each paint asks for the current
// colours.
Capsule* versionPill(const QString& text) { return new Capsule(text, 11, QSize(10, 5), &Theme::accent, &Theme::onAccent); }

// The theme picker's rows. Its content paints the swatches' shadows, with room for them below.
class PickerStrip : public ShadowedContent {
public:
    explicit PickerStrip(QWidget* picker) {
        auto* row = new QVBoxLayout(this);
        row->setContentsMargins(0, 0, 0, shadowRoom);
        row->addWidget(picker);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

private:
    static constexpr int shadowRoom = 12;
};

StyledButton* smallButton(const QString& title) { return new StyledButton(title, ButtonStyle::SoftPill); }

QColor fixed(float red, float green, float blue) { return QColor::fromRgbF(red, green, blue); }

std::optional<QUrl> licenceFile() {
    // Beside a copy installed with the program first, then the system package's own notice.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quarrix/licenses/LAME-LGPL.txt");
    // The first path that is a regular file wins; a missing path or a folder is passed over.
    for (const QString& file : {beside, QStringLiteral("/usr/share/doc/libmp3lame0/copyright")})
        if (QFileInfo(file).isFile()) return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    return std::nullopt;
}

}  // namespace

// Fills in the real services. The functions do their work when called, while the session, the
// version, the encoder's version and the licence path are read once here and stay as they are for
// the page's life. The probe is a shared object that the page only points to.
SettingsServices SettingsServices::system() {
    SettingsServices services;
    services.actionsInstalled = [] { return ServiceActions::isInstalled(); };
    services.setActionsInstalled = [](bool installed) { return ServiceActions::setInstalled(installed); };
    services.probe = &ExtensionProbe::shared();
    services.finishMenu = [](QWidget* parent) { finishFileManagerMenu(parent, ExtensionProbe::shared()); };
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.session = DesktopSession::current();
    services.programVersion = QCoreApplication::applicationVersion();
    // The application's own version comes first, then the one set at build time. Both may be
    // empty.
    if (services.programVersion.isEmpty()) services.programVersion = QStringLiteral(QUARRIX_VERSION);
    // Without a loaded library the version stays unset, and encoderRow() shows its fallback
    // number.
    if (const Lame* lame = Lame::shared()) services.encoderVersion = lame->version;
    services.encoderLicence = licenceFile();
    return services;
}

SettingsPage::SettingsPage(AppState& state, SettingsServices services, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Panel, Theme::panelRadius, Border::Solid, parent), m_state(state),
      m_services(std::move(services)) {
    setAccessibleName(SettingsTexts::title());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = makeThinScrollArea();
    outer->addWidget(m_scroll);

    auto* content = new ShadowedContent;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->setContentsMargins(0, 0, 0, 6);
    titles->addWidget(new ThemedLabel(SettingsTexts::title(), Fonts::rounded(32, QFont::DemiBold), TextStyle::Primary));
    titles->addWidget(new ThemedLabel(SettingsTexts::subtitle(), Fonts::rounded(16), TextStyle::Secondary));
    column->addLayout(titles);
    column->addWidget(makeHeader());
    column->addWidget(makeThemeCard());
    // Kept as a member because resizeEvent() turns its direction; a QHBoxLayout would fix it.
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* columns = m_columns;
    columns->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    left->addWidget(makeLookCard());
    left->addWidget(makeRightClickCard());
    // Takes up the spare height, so the cards of the shorter column stay at the top instead of
    // being spread out.
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(makeBackgroundCard());
    right->addWidget(makeShortcutsCard());
    right->addStretch(1);
    // Equal stretch factors share the width evenly between the two columns.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    column->addLayout(columns);
    column->addWidget(makeOpenSourceCard());
    column->addStretch(1);
    setTransparentContent(m_scroll, content);

    connect(&state, &AppState::optionsChanged, this, &SettingsPage::followOptions);
    // The signal reports only later changes, so the first state is set by hand. This is also what
    // first disables the appearance picker and gives it its tooltip when the theme has its own
    // look.
    followOptions();
}

// The page's whole width is compared, margins included, and the limit itself counts as wide: 820
// gives two columns, 819 gives one.
void SettingsPage::resizeEvent(QResizeEvent* event) {
    SurfaceWidget::resizeEvent(event);
    // Side by side where both columns have room, one above the other in a narrow window.
    m_columns->setDirection(width() >= twoColumnWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QWidget* SettingsPage::makeHeader() {
    auto* card = new SurfaceWidget(SurfaceLevel::Card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(16);
    row->addWidget(new LogoImage(58), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    words->addWidget(new ThemedLabel(QStringLiteral("Quarrix"), Fonts::rounded(22, QFont::DemiBold), TextStyle::Primary));
    words->addWidget(new ThemedLabel(SettingsTexts::tagline(), Fonts::roundedCallout(), TextStyle::Secondary));
    row->addLayout(words);
    // Pushes the version capsule to the trailing edge.
    row->addStretch(1);
    row->addWidget(versionPill(SettingsTexts::version(m_services.programVersion)), 0, Qt::AlignVCenter);
    return card;
}

QWidget* SettingsPage::makeThemeCard() {
    auto* card = new SettingsCard(QStringLiteral("Theme"), "swatchpalette.fill", Theme::violet());
    m_themePicker = new ThemePicker(m_state.options().theme);
    // The picker only reports the choice; the new theme goes into the options, and followOptions()
    // then marks it as selected.
    connect(m_themePicker, &ThemePicker::themeChosen, this, [this](AppTheme theme) {
        m_state.updateOptions([theme](ToolOptions& options) { options.theme = theme; });
    });
    card->add(new PickerStrip(m_themePicker));
    card->add(new Caption(SettingsTexts::themeCaption()));
    return card;
}

QWidget* SettingsPage::makeLookCard() {
    auto* card = new SettingsCard(QStringLiteral("Look"), "paintpalette.fill", Theme::pink());
    QStringList titles;
    // A segment's position stands for an appearance. setSelected() is given the enum's number,
    // while the handler below looks the position up in allCases(), so the enum's values have to
    // run from 0 in the order of that list.
    for (AppAppearance appearance : allCases<AppAppearance>()) titles << toQString(title(appearance));
    m_appearance = new SegmentedControl(titles, 210);
    // Starts from what is in effect, which differs from the stored choice while the theme has its
    // own look.
    m_appearance->setSelected(int(SettingsTexts::shownAppearance(m_state.options().theme, m_state.options().appearance)));
    connect(m_appearance, &SegmentedControl::chosen, this, [this](int index) {
        const auto appearance = allCases<AppAppearance>()[std::size_t(index)];
        m_state.updateOptions([appearance](ToolOptions& options) { options.appearance = appearance; });
    });
    card->add(settingsRow(QStringLiteral("Appearance"), {m_appearance}));
    card->add(optionToggle(QStringLiteral("Glass look"), &ToolOptions::glassUI));
    card->add(new Caption(SettingsTexts::lookCaption()));
    return card;
}

QWidget* SettingsPage::makeRightClickCard() {
    auto* card = new SettingsCard(QStringLiteral("Right-click menu"), "contextualmenu.and.cursorarrow", Theme::purple());
    // The menu's row follows the probe live: rebuilt in place when it reports a change.
    auto* menuRow = new QWidget;
    auto* menuLayout = new QVBoxLayout(menuRow);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    // Clears the row and builds it again, since the capsule and the button take their text only
    // when made. It captures the layout by value, as it runs again after this method has returned.
    const auto buildMenuRow = [this, menuLayout] {
        // takeAt() gives up the layout item but does not delete the widget it holds, so both are
        // deleted here, the widget first because it is reached through the item. The loop ends
        // when the layout is empty and takeAt() gives null.
        while (QLayoutItem* item = menuLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // With no probe to ask, the menu counts as enabled, which gives the "On" capsule and the
        // "Settings…" button.
        const bool enabled = !m_services.probe || m_services.probe->isEnabled();
        auto* button = smallButton(SettingsTexts::menuButton(enabled));
        connect(button, &QAbstractButton::clicked, this, [this] {
            // window() is asked at the click, so the call gets the top-level window the page is in
            // at that moment.
            if (m_services.finishMenu) m_services.finishMenu(window());
        });
        menuLayout->addWidget(settingsRow(SettingsTexts::fileManagerMenuRow(), {statusPill(enabled), button}));
    };
    buildMenuRow();
    // The row is the connection's context: when it is destroyed the connection ends, and the
    // captured layout, which belongs to it, is not used afterwards.
    if (m_services.probe) connect(m_services.probe, &ExtensionProbe::isEnabledChanged, menuRow, buildMenuRow);
    card->add(menuRow);

    // Without the service the switch starts off. The first test matters, since calling an empty
    // std::function throws.
    const bool installed = m_services.actionsInstalled && m_services.actionsInstalled();
    m_actions = new SettingsToggle(SettingsTexts::actionsToggle(), installed);
    connect(m_actions, &SettingsToggle::toggled, this, &SettingsPage::setActions);
    card->add(m_actions);
    // Made empty and hidden; setActions() gives it text and shows it when a change fails.
    m_actionsNote = new Caption(QString());
    m_actionsNote->setWarning(true);
    m_actionsNote->hide();
    card->add(m_actionsNote);
    card->add(new Caption(SettingsTexts::actionsCaption()));
    return card;
}

// Runs when the user moves the actions switch. If adding fails, wanted is true and installed is
// false: the switch goes back to off and the note appears. A later change that works hides the
// note again.
void SettingsPage::setActions(bool wanted) {
    if (!m_services.setActionsInstalled) return;
    // Read back: the switch shows what is really in place, not what was asked for.
    const bool installed = m_services.setActionsInstalled(wanted);
    // Set quietly, because the toggled signal would call this method again with the value just
    // read.
    m_actions->setOnQuietly(installed);
    const auto note = SettingsTexts::actionsNote(wanted, installed);
    m_actionsNote->setText(note.value_or(QString()));
    m_actionsNote->setVisible(note.has_value());
}

QWidget* SettingsPage::makeBackgroundCard() {
    auto* card = new SettingsCard(QStringLiteral("Background jobs"), "bolt.fill", fixed(0.98f, 0.55f, 0.2f));
    card->add(optionToggle(SettingsTexts::revealToggle(), &ToolOptions::revealWhenDone));
    card->add(optionToggle(SettingsTexts::trayIconToggle(), &ToolOptions::showMenuBarIconWhenIdle));
    card->add(optionToggle(SettingsTexts::activityToggle(), &ToolOptions::showNotchActivity));
    card->add(new Caption(SettingsTexts::backgroundCaption()));
    return card;
}

QWidget* SettingsPage::makeShortcutsCard() {
    auto* card = new SettingsCard(QStringLiteral("Keyboard shortcuts"), "keyboard.fill", fixed(0.25f, 0.5f, 0.98f));
    card->add(settingsRow(SettingsTexts::pauseRow(), {new Keycaps(SettingsTexts::pauseKeys())}));
    card->add(new Caption(SettingsTexts::shortcutsCaption()));
    // The session decides whether there is a hint at all; where the shortcut can be grabbed the
    // card ends with the caption above.
    if (const auto hint = SettingsTexts::toggleCommandHint(m_services.session)) {
        auto* caption = new Caption(*hint);
        // The name lets this caption be told from the card's other one, for instance with
        // findChild().
        caption->setObjectName(QStringLiteral("toggleCommandHint"));
        card->add(caption);
    }
    return card;
}

QWidget* SettingsPage::makeOpenSourceCard() {
    auto* card = new SettingsCard(QStringLiteral("Open-source software"), "chevron.left.forwardslash.chevron.right",
                                  fixed(0.4f, 0.4f, 0.52f));
    auto* licence = smallButton(QStringLiteral("Licence"));
    connect(licence, &QAbstractButton::clicked, this, [this] {
        // Opens only when a licence file was found and there is a function to open it with;
        // otherwise the click has no effect.
        if (m_services.encoderLicence && m_services.openUrl) m_services.openUrl(*m_services.encoderLicence);
    });
    auto* source = smallButton(QStringLiteral("Source"));
    connect(source, &QAbstractButton::clicked, this, [this] {
        if (m_services.openUrl) m_services.openUrl(QUrl(QStringLiteral("https://lame.sourceforge.io/")));
    });
    card->add(settingsRow(SettingsTexts::encoderRow(m_services.encoderVersion), {licence, source}));
    card->add(new Caption(SettingsTexts::encoderNotice()));
    return card;
}

// Makes a switch tied to one boolean of the options. The pointer to member says which one, so the
// same code reads it, writes it and follows it for each switch. The caller puts the returned
// switch into a card.
SettingsToggle* SettingsPage::optionToggle(const QString& label, bool ToolOptions::*field) {
    auto* toggle = new SettingsToggle(label, m_state.options().*field);
    // The field and the new value are captured by value. Only this one field is written, and the
    // rest of the options stay as they are.
    connect(toggle, &SettingsToggle::toggled, this, [this, field](bool on) {
        m_state.updateOptions([field, on](ToolOptions& options) { options.*field = on; });
    });
    // Registered so that followOptions() also moves the switch when the option is changed
    // somewhere else.
    m_optionToggles.emplace_back(toggle, field);
    return toggle;
}

// Brings the option controls to the stored values, whoever changed them. The actions switch is
// left out, as its state is not part of the options.
void SettingsPage::followOptions() {
    const ToolOptions& options = m_state.options();
    // Quietly, because an announced change would write the options again from inside the handler
    // of their own change.
    for (auto& [toggle, field] : m_optionToggles) toggle->setOnQuietly(options.*field);
    const bool enabled = SettingsTexts::appearanceEnabled(options.theme);
    m_appearance->setEnabled(enabled);
    m_appearance->setToolTip(SettingsTexts::appearanceTooltip(options.theme));
    // Leaving a dark theme for Classic brings the segment back from Dark to the user's stored
    // choice, which the theme only covered.
    m_appearance->setSelected(int(SettingsTexts::shownAppearance(options.theme, options.appearance)));
    m_themePicker->setSelectedTheme(options.theme);
}

}  // namespace quarrix
