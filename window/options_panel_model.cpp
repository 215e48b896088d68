/*
 * Builds the options panel as a list of items, without keeping any state between calls.
 * optionItems first looks for a tool that has just a note, otherwise hands over to the image,
 * media or document rows, and then adds the divider and the output rows. The OptionBuilders
 * functions take a pointer to a ToolOptions member, read the live value through it at once, and
 * capture the pointer in a callback that later writes to whichever record it is given.
 * optionItemsShape then reduces a list to a string that can be compared with the one before, and
 * the OptionTexts functions turn numbers and paths into what the user reads, or back.
 */
#include "window/options_panel_model.h"

#include "app/desktop_libraries.h"

#include "window/private/option_item_builders.h"
#include "window/private/option_tables.h"

#include <QDir>

#include <cmath>

namespace quarrix {

// This must stay in step with the row builders that read OptionsCapabilities. A tool whose rows
// start to depend on them has to be added here, or systemFor hands it the defaults, which claim
// that every format, HEVC and MP3 can be written.
bool OptionsCapabilities::asksTheSystem(Tool tool) {
    return tool == Tool::Convert || tool == Tool::Compress || category(tool) == ToolCategory::Media;
}

OptionsCapabilities OptionsCapabilities::systemFor(Tool tool) {
    // Only one side of the conditional is evaluated, so a tool that asks nothing never reaches
    // desktopLibraries().
    return asksTheSystem(tool) ? desktopLibraries().capabilitiesFor(tool) : OptionsCapabilities();
}

namespace OptionBuilders {

// The symbol keeps the default of OptionItem, so it is the same for every row made here and never
// tells two rows apart in optionItemsShape.
OptionItem row(const QString& label, std::vector<OptionControl> controls) {
    OptionItem item;
    item.kind = OptionItem::Kind::Row;
    item.label = label;
    item.controls = std::move(controls);
    return item;
}

OptionItem note(const QString& text, std::string symbol) {
    OptionItem item;
    item.kind = OptionItem::Kind::Note;
    item.label = text;
    item.symbol = std::move(symbol);
    return item;
}

// Titles are made from the field's own choices, so they match the values in number and order: a
// choice of 2 with the suffix "×" reads "2×".
OptionControl numberChoices(std::int64_t ToolOptions::*member, const ToolOptions& options, const QString& suffix,
                            int width) {
    QStringList titles;
    for (const int value : wholeNumberField(member).choices) titles << QString::number(value) + suffix;
    OptionControl control = numberMenu(member, options, titles, width);
    // A segmented control and a menu differ in kind alone; the selected index and the choose
    // callback from numberMenu refer to the same list and stay valid.
    control.kind = ControlKind::Segmented;
    return control;
}

// The titles must follow the order and number of the field's choices, because a title and its
// value are paired by index alone and nothing here compares the two lengths.
OptionControl numberMenu(std::int64_t ToolOptions::*member, const ToolOptions& options, const QStringList& titles,
                         int width) {
    const WholeNumberField& field = wholeNumberField(member);
    const std::span<const int> values = field.choices;
    OptionControl control;
    control.kind = ControlKind::PopUp;
    control.field = std::string(field.name);
    control.width = width;
    control.choices = titles;
    // If the stored value is not among the choices, selected keeps its default of -1 and no title
    // is marked. With the choices 72, 150 and 300, a stored 150 gives 1 and a stored 200 gives -1.
    for (std::size_t index = 0; index < values.size(); ++index)
        if (options.*member == values[index]) control.selected = int(index);
    // The callback owns its list of values, so it does not depend on the span after this function
    // returns. An index outside the list, including -1, which becomes a huge std::size_t, makes
    // at() throw std::out_of_range before the record is touched.
    std::vector<int> copy(values.begin(), values.end());
    control.choose = [member, copy](ToolOptions& changed, int index) { changed.*member = copy.at(std::size_t(index)); };
    return control;
}

namespace {

// The field name and the member pointer arrive separately and nothing ties them together, so each
// caller has to name the same option in both.
OptionControl flag(ControlKind kind, const QString& text, std::string field, bool ToolOptions::*member,
                   const ToolOptions& options) {
    OptionControl control;
    control.kind = kind;
    control.text = text;
    control.field = std::move(field);
    control.checked = options.*member;
    // Captures the pointer and not the options, so the callback can outlive the record the control
    // was built from and changes just the copy it is given.
    control.toggle = [member](ToolOptions& changed, bool on) { changed.*member = on; };
    return control;
}

}  // namespace

OptionControl checkbox(const QString& text, std::string field, bool ToolOptions::*member, const ToolOptions& options) {
    return flag(ControlKind::Checkbox, text, std::move(field), member, options);
}

OptionControl switchControl(const QString& text, std::string field, bool ToolOptions::*member, const ToolOptions& options) {
    return flag(ControlKind::Switch, text, std::move(field), member, options);
}

// The value is put in twice: as the slider's position and as text, so 0.6 shows "60%". The
// callback stores what it receives without limiting it.
OptionControl qualitySlider(std::string field, double ToolOptions::*member, const ToolOptions& options) {
    OptionControl control;
    control.kind = ControlKind::QualitySlider;
    control.field = std::move(field);
    control.width = 220;
    control.value = options.*member;
    control.text = OptionTexts::percent(options.*member);
    control.slide = [member](ToolOptions& changed, double value) { changed.*member = value; };
    return control;
}

// Name and range come from the same table entry as the member, so they cannot drift apart. The
// stored number is shown as it is, even outside the range, and enter writes its argument
// unchecked, so the clamping has to happen before it is called.
OptionControl numberField(std::int64_t ToolOptions::*member, const ToolOptions& options, const QString& unit) {
    const WholeNumberField& range = wholeNumberField(member);
    OptionControl control;
    control.kind = ControlKind::NumberField;
    control.field = std::string(range.name);
    control.width = 80;
    control.text = unit;
    control.number = options.*member;
    control.lower = range.lower;
    control.upper = range.upper;
    control.enter = [member](ToolOptions& changed, std::int64_t value) { changed.*member = value; };
    return control;
}

// The width grows with the list at 62 per format: two formats take 124 and three take 186. An
// empty list would give 0, which stands for the natural width.
OptionControl formatPicker(std::string field, ImageFormat ToolOptions::*member, const ToolOptions& options,
                           const std::vector<ImageFormat>& formats) {
    return enumPicker(ControlKind::Segmented, std::move(field), member, options, formats, 62 * int(formats.size()));
}

// Codecs and titles are extended together, so index 1 means HEVC in both or exists in neither. The
// width allows 190 for each segment. Without HEVC a stored HEVC choice is simply not offered; the
// record itself is not changed here.
OptionControl codecPicker(std::string field, VideoCodec ToolOptions::*member, const ToolOptions& options,
                          bool hevcAvailable) {
    std::vector<VideoCodec> codecs{VideoCodec::H264};
    QStringList titles{QStringLiteral("H.264 · plays everywhere")};
    if (hevcAvailable) {
        codecs.push_back(VideoCodec::Hevc);
        titles << QStringLiteral("HEVC · smaller files");
    }
    return enumPicker(ControlKind::Segmented, std::move(field), member, options, codecs, hevcAvailable ? 380 : 190,
                      titles);
}

// Sets neither a field nor a callback, so a caption changes nothing in the options. A caller that
// shows an option's value fills in the field afterwards.
OptionControl caption(const QString& text, std::string symbol, bool secondary) {
    OptionControl control;
    control.kind = ControlKind::Text;
    control.text = text;
    control.symbol = std::move(symbol);
    control.secondary = secondary;
    return control;
}

}  // namespace OptionBuilders

namespace {

using namespace OptionBuilders;

// The tools that have nothing to set: one note each.
std::optional<OptionItem> onlyNote(Tool tool) {
    // optionItems asks here first, so a tool with a case in this switch never reaches the row
    // builders. Giving such a tool settings means removing its case as well as adding rows.
    switch (tool) {
    case Tool::Grayscale:
        return note(QStringLiteral("Creates a black & white copy of each image. Transparency is kept."));
    case Tool::StripMetadata:
        return note(QStringLiteral("Removes camera details, GPS location, dates and other hidden data. JPEG, PNG, "
                                   "HEIC and TIFF are copied without any quality loss."));
    case Tool::MergePDFs:
        return note(QStringLiteral("All selected PDFs are joined into one file, in the order shown (files in "
                                   "folders are sorted by name)."));
    case Tool::SplitPDF:
        return note(QStringLiteral("Every page is saved as its own PDF inside a new folder."));
    case Tool::CompressPDF:
        return note(QStringLiteral("Photos and scans inside the PDF are recompressed to screen resolution. Text and "
                                   "drawings stay sharp and selectable. Best for email and sharing, not for "
                                   "printing. If a PDF can’t get smaller, it’s skipped."));
    case Tool::OcrPDF:
        return note(QStringLiteral("Uses on-device text recognition to add an invisible text layer. The pages look "
                                   "exactly the same, but you can now search, select and copy the text."));
    case Tool::ProtectPDF:
        return note(QStringLiteral("You’ll be asked for a password when you press Run. It is never saved by this "
                                   "app, and it can’t be recovered if you forget it."),
                    "lock");
    case Tool::EditPDF:
        return note(QStringLiteral(
                        "Opens each PDF (up to 5 at a time) in its own window: sign (draw or type a signature and "
                        "save it for next time), fill in forms, add and change text, highlight, underline, strike "
                        "through, draw, add boxes and white-out. The page strip lets you drag pages into order, "
                        "rotate, delete or extract them, and insert pages from other PDFs. Everything can be undone. "
                        "Save Copy (Ctrl+S) writes “name-edited.pdf”; Save As… lets you choose the name and place, "
                        "and whether to flatten edits, compress images or keep a password. The original is never "
                        "changed. A signature added here is a picture of your signature, not a cryptographic "
                        "digital signature."),
                    "square.and.pencil");
    case Tool::ExtractText:
        return note(QStringLiteral("Saves a .txt file next to each image or PDF, and copies all the text to the "
                                   "clipboard. PDFs with real text are read directly. Photos, screenshots and "
                                   "scanned pages are read with on-device text recognition."));
    case Tool::Markdown:
        return note(QStringLiteral("Word (.docx, .doc), RTF, OpenDocument, HTML, text files and PDFs become Markdown "
                                   "(.md), keeping headings, bold and italic, links, lists and tables. Scanned PDFs "
                                   "are read with on-device text recognition. Markdown files (.md) go the other way "
                                   "and become plain text (.txt)."));
    case Tool::DotLottie:
        return note(QStringLiteral("Lottie JSON (.json) becomes a dotLottie (.lottie): one compressed file with "
                                   "images stored separately, usually much smaller. A .lottie file is unpacked back "
                                   "to Lottie JSON, with its images embedded again."));
    // No note here means that the tool's category decides which builder supplies its items.
    default:
        return std::nullopt;
    }
}

// Where results go, whether folders are read deeply, whether results are shown: the same three
// rows close every tool's panel.
std::vector<OptionItem> outputRows(const ToolOptions& options) {
    // The pop-up is there in every case; the folder caption and the button follow it only for a
    // custom location. Switching to or from that location therefore changes the shape of the list.
    std::vector<OptionControl> saveTo{
        enumPicker(ControlKind::PopUp, "outputLocation", &ToolOptions::outputLocation, options,
                   allCases<OutputLocation>(), 220)};
    if (options.outputLocation == OutputLocation::Custom) {
        OptionControl folder;
        if (options.customOutputPath)
            folder = caption(OptionTexts::abbreviatedPath(QString::fromStdString(*options.customOutputPath), QDir::homePath()),
                             {}, false);
        else
            folder = caption(QStringLiteral("No folder chosen"));
        // A caption has no field of its own, so the name is set here. Its text counts towards the
        // shape, so picking another folder changes the shape too.
        folder.field = "customOutputPath";
        folder.elided = true;
        saveTo.push_back(folder);
        // The button carries an action instead of a callback: the path is not known when the list
        // is built, so there is no value it could write.
        OptionControl choose;
        choose.kind = ControlKind::Button;
        choose.text = QStringLiteral("Choose…");
        choose.action = OptionAction::ChooseOutputFolder;
        saveTo.push_back(choose);
    }
    OptionControl reminder = caption(QStringLiteral("Originals are never changed"), "lock.shield");
    reminder.small = true;
    return {row(QStringLiteral("Save to"), std::move(saveTo)),
            row(QString(), {switchControl(QStringLiteral("Include subfolders"), "includeSubfolders",
                                          &ToolOptions::includeSubfolders, options),
                            switchControl(QStringLiteral("Show results in Files"), "revealWhenDone",
                                          &ToolOptions::revealWhenDone, options)}),
            row(QString(), {reminder})};
}

}  // namespace

// Categories other than Image and Media all fall through to documentToolItems, which gets no
// capabilities; a document row that needs them requires a wider signature. The order of the items
// is the order of the panel.
std::vector<OptionItem> optionItems(Tool tool, const ToolOptions& options, const OptionsCapabilities& capabilities) {
    std::vector<OptionItem> items;
    if (auto single = onlyNote(tool)) items.push_back(std::move(*single));
    else if (category(tool) == ToolCategory::Image) items = imageToolItems(tool, options, capabilities);
    else if (category(tool) == ToolCategory::Media) items = mediaToolItems(tool, options, capabilities);
    else items = documentToolItems(tool, options);
    // Added even when the tool's own part is empty, so a tool unknown to the builders still gets
    // the divider and the output rows.
    OptionItem divider;
    divider.kind = OptionItem::Kind::Divider;
    items.push_back(divider);
    // The temporary vector lives until the loop ends, so its items can be moved out one by one.
    for (auto& item : outputRows(options)) items.push_back(std::move(item));
    return items;
}

// Equal strings mean that the existing widgets can stay. Selection, checked state, range, caption
// styles and action are not part of the string, so a change in those alone goes unnoticed here. A
// number field's unit sits in its text and is left out as well; a change of unit shows up only if
// the field name changes with it.
QString optionItemsShape(const std::vector<OptionItem>& items) {
    QStringList parts;
    for (const auto& item : items) {
        // A row labelled "Quality" gives "0Qualityinfo.circle": its kind, its label and the
        // default symbol.
        parts << QString::number(int(item.kind)) + item.label + QString::fromStdString(item.symbol);
        for (const auto& control : item.controls) {
            // A slider's percentage and a field's number change in place; everything else that a
            // control shows is part of its shape.
            const bool valueInPlace = control.kind == ControlKind::QualitySlider ||
                                      control.kind == ControlKind::VideoQualitySlider ||
                                      control.kind == ControlKind::NumberField;
            // Parts, attributes and choices each have their own separator, so the choices "ab",
            // "c" and "a", "bc" give different strings. A text that changes in place leaves an
            // empty slot, which keeps the other attributes in position. The margins checkbox, for
            // example, gives "2|pdfMargins||0|White margins around each image|1||".
            parts << QStringList{QString::number(int(control.kind)), QString::fromStdString(control.field),
                                 control.choices.join(u'\x1f'), QString::number(control.width),
                                 valueInPlace ? QString() : control.text, QString::number(int(control.enabled)),
                                 QString::fromStdString(control.symbol), control.help}
                         .join(u'|');
        }
    }
    return parts.join(u'\x1e');
}

namespace OptionTexts {

QString percent(double value) {
    // A hair towards the half: 0.145 × 100 is 14.4999… in binary and must still show 15%.
    const double scaled = value * 100;
    // llround takes halves away from zero, so the nudge has to follow the sign: 14.4999… passes
    // 14.5 and becomes 15, and -0.145 likewise becomes -15%.
    return QString::number(std::llround(scaled + (scaled < 0 ? -1e-9 : 1e-9))) + u'%';
}

// Leaves the range to the caller: "-5" comes back as -5. Text that is empty or blank, and a number
// too large for 64 bits, give nothing.
std::optional<std::int64_t> parseWholeNumber(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const qlonglong value = locale.toLongLong(trimmed, &ok);
    // A failed conversion returns 0, which is also a valid entry, so the flag and not the value
    // has to decide.
    if (!ok) return std::nullopt;
    return std::int64_t(value);
}

QString wholeNumber(std::int64_t value, const QLocale& locale) { return locale.toString(qlonglong(value)); }

// A space stands before every unit, percent included, so 1 to 200 with "%" reads "1–200 %".
QString rangeHelp(std::int64_t lower, std::int64_t upper, const QString& unit, const QLocale& locale) {
    return QString::number(lower) + u'–' + locale.toString(qlonglong(upper)) + u' ' + unit;
}

// Compares text only and never looks at the disk. With a home of "/home/user",
// "/home/user/Pictures" becomes "~/Pictures".
QString abbreviatedPath(const QString& path, const QString& home) {
    // With "/" as home every absolute path would be shortened to "~/…", which would tell the user
    // nothing.
    if (home.isEmpty() || home == QStringLiteral("/")) return path;
    if (path == home) return QStringLiteral("~");
    // The slash at the end makes the match stop at a whole folder name: "/home/username/a" does
    // not count as inside "/home/user". A home that already ends in a slash does not get a second
    // one.
    const QString prefix = home.endsWith(u'/') ? home : home + u'/';
    if (path.startsWith(prefix)) return QStringLiteral("~/") + path.mid(prefix.size());
    return path;
}

}  // namespace OptionTexts

}  // namespace quarrix
