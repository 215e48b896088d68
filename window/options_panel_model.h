// What the options panel shows for one tool, as plain data: the tool's own rows and notes, a
// divider, then the output rows every tool ends with. Each control carries the name of the one
// options field it reads, what it shows of the live record, and how a user's choice changes a
// copy of the record; the view builds widgets from this list, writes through AppState, and is
// told the new list after every change. The list depends only on the tool, the live record and
// what this computer can encode, so tests read every tool's panel without widgets.
#pragma once

#include "catalog/tool.h"
#include "catalog/tool_options.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrix {

// What the panel offers depends on what the machine can write.
struct OptionsCapabilities {
    std::vector<ImageFormat> writableFormats = allCases<ImageFormat>();
    bool hevcAvailable = true;
    bool mp3EncoderAvailable = true;

    // The real answers that the tool's rows need; the rest keep their defaults. Each question is
    // asked once per run, when a tool first needs it: the HEVC probe opens an encoder, which a
    // window showing an image tool should not wait for.
    static OptionsCapabilities systemFor(Tool tool);
    // Whether any of the tool's rows depends on those answers.
    static bool asksTheSystem(Tool tool);
    // The questions themselves, asked of the encoders; systemFor reaches them through the
    // desktop's libraries module, so that the window opens without the encoders' libraries.
    static OptionsCapabilities probe(Tool tool);
};

enum class ControlKind {
    Segmented,     // one segment per choice; `selected` may be -1 (the stored value is not offered)
    PopUp,         // a pop-up button with one menu item per choice
    Checkbox,      // a box with its own text
    Switch,        // a sliding switch with its own text
    QualitySlider, // 0.1…1 in steps of 0.05, with the percentage beside it
    VideoQualitySlider,  // "Smaller", a free slider, "Better" and the percentage
    NumberField,   // a whole number typed in the user's locale, clamped to `range` on commit
    Text,          // a caption, optionally with a symbol; `elided` cuts it in the middle
    Button,        // a small push button that runs `action`
    Thumbnail,     // a small round preview of the file at `text`
    Pill,          // the "Custom" pill of the video presets
};

enum class OptionAction { None, ChooseOutputFolder, ChooseAudioVideoImage };

struct OptionControl {
    ControlKind kind = ControlKind::Text;
    std::string field;     // the options field it reads and writes; empty for none
    QStringList choices;   // segment or menu titles
    int selected = -1;     // index of the stored value among the choices
    int width = 0;         // fixed width; 0 for the control's natural width
    QString text;          // the checkbox, switch, caption or button text; a number field's unit
    std::string symbol;    // a caption's or a pill's symbol
    QString help;          // tooltip
    bool checked = false;
    double value = 0;      // a slider's position
    std::int64_t number = 0;
    std::int64_t lower = 0, upper = 0;  // a number field's range
    bool enabled = true;
    // Shown or hidden in place (the "Custom" pill, which comes and goes while the quality slider
    // is dragged, so it must not rebuild the row under the pointer).
    bool visible = true;
    bool secondary = false;  // a caption in the secondary colour
    bool small = false;      // a caption in the small ("caption") size instead of the callout size
    bool elided = false;
    OptionAction action = OptionAction::None;

    // How a choice changes a copy of the options (only the one matching the kind is set).
    std::function<void(ToolOptions&, int)> choose;
    std::function<void(ToolOptions&, bool)> toggle;
    std::function<void(ToolOptions&, double)> slide;
    std::function<void(ToolOptions&, std::int64_t)> enter;  // given a value already clamped
};

struct OptionItem {
    enum class Kind {
        Row,      // a label column and the controls beside it
        Note,     // a tinted note with a symbol
        Divider,  // between the tool's own rows and the output rows
        EstimateSlot,  // where the video size estimate card goes
    };
    Kind kind = Kind::Row;
    QString label;  // a row's label (empty for checkbox rows); a note's text
    std::string symbol = "info.circle";
    std::vector<OptionControl> controls;
};

// Every item of the tool's panel, in order; the output rows come last for every tool.
std::vector<OptionItem> optionItems(Tool tool, const ToolOptions& options, const OptionsCapabilities& capabilities);

// The shape of a list of items: what must be rebuilt when it changes (kinds, labels, texts,
// choices, widths, enabled states), leaving out what a control shows in place (its value, a
// slider's percentage, whether it is visible).
QString optionItemsShape(const std::vector<OptionItem>& items);

namespace OptionTexts {

// A quality as a whole percentage, halves away from zero: 0.875 → "88%".
QString percent(double value);
// A whole number typed by the user, read in the given locale (with its grouping separators), or
// nothing when the text is no whole number ("abc", "1.5").
std::optional<std::int64_t> parseWholeNumber(const QString& text, const QLocale& locale);
// The number shown in a field: the locale's digits and grouping.
QString wholeNumber(std::int64_t value, const QLocale& locale);
// A field's tooltip: "1–30,000 px" (the lower bound in plain digits, the upper one grouped).
QString rangeHelp(std::int64_t lower, std::int64_t upper, const QString& unit, const QLocale& locale);
// The path with the home folder written as "~".
QString abbreviatedPath(const QString& path, const QString& home);

}  // namespace OptionTexts

}  // namespace quarrix
