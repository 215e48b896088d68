#include "platform/pdf/private/field_appearance.h"

#include "platform/pdf/private/button_looks.h"
#include "platform/pdf/private/content_operands.h"
#include "platform/pdf/private/drawn_content.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>

namespace quarrix::pdf::detail {

namespace {

// Readers size fitted text no larger than this, and never smaller than the other.
constexpr double largestFittedSize = 12;
constexpr double smallestFittedSize = 4;
// Wide enough that a line is never broken: a single-line field clips rather than wraps.
constexpr double unbrokenWidth = 1e6;
// The list box selection as desktop readers draw it.
const char* const selectionColor = "0.6 0.75 0.85 rg";

// The tokens of a /DA string this reader needs: the font's resource name and size, and the last
// colour set for filling.
struct DefaultAppearance {
    std::string fontResource;
    double fontSize = 0;
    std::vector<double> color;
};

DefaultAppearance parseDefaultAppearance(const std::string& text) {
    DefaultAppearance parsed;
    std::istringstream tokens(text);
    std::vector<std::string> operands;
    const auto numbers = [&](size_t count) {
        std::vector<double> values;
        if (operands.size() < count) return values;
        for (size_t i = operands.size() - count; i < operands.size(); ++i)
            values.push_back(std::clamp(std::atof(operands[i].c_str()), 0.0, 1.0));
        return values;
    };
    for (std::string token; tokens >> token;) {
        if (token == "Tf" && operands.size() >= 2) {
            parsed.fontResource = operands[operands.size() - 2];
            if (!parsed.fontResource.empty() && parsed.fontResource[0] == '/') parsed.fontResource.erase(0, 1);
            parsed.fontSize = std::max(0.0, std::atof(operands.back().c_str()));
        } else if (token == "g") {
            parsed.color = numbers(1);
        } else if (token == "rg") {
            parsed.color = numbers(3);
        } else if (token == "k") {
            parsed.color = numbers(4);
        } else if (!token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '.' ||
                                      token[0] == '-' || token[0] == '/')) {
            operands.push_back(token);
            continue;
        }
        operands.clear();
    }
    return parsed;
}

// The installed face standing in for a standard font a form names (Debian's Liberation faces
// have their metrics); none for Helvetica, which the text boxes' chain starts with anyway, or for
// a font we know nothing of.
std::optional<FontFace> faceNamed(const std::string& baseFont) {
    std::string name;
    for (char character : baseFont) name += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    std::string family;
    if (has("times") || has("tiro")) family = "LiberationSerif";
    else if (has("courier") || has("cour")) family = "LiberationMono";
    else if (has("helv") || has("arial")) family = "LiberationSans";
    else return std::nullopt;
    const bool isBold = has("bold");
    const bool isItalic = has("italic") || has("oblique");
    const std::string style = isBold && isItalic ? "-BoldItalic" : isBold ? "-Bold" : isItalic ? "-Italic" : "";
    if (family == "LiberationSans" && style.empty()) return std::nullopt;
    return installedFace(family + style);
}

double widthOf(const std::vector<TextRun>& line) {
    double width = 0;
    for (const TextRun& run : line) {
        double end = run.x;
        for (double advance : run.advances) end += advance;
        width = std::max(width, end);
    }
    return width;
}

// One bullet for each character of `text`.
std::string bulletsFor(const std::string& text) {
    std::string bullets;
    for (const char* at = text.c_str(); *at;) {
        int character = 0;
        at += fz_chartorune(&character, at);
        bullets += "\u2022";
    }
    return bullets;
}

// The line's glyphs moved into comb cells of `cell` points from x = 0, each glyph that moves the
// pen centred in the next cell; marks and other glyphs that do not move it stay where shaping put
// them against the glyph before, so a letter's accents share its cell.
void intoCells(std::vector<TextRun>& line, double cell) {
    int at = 0;
    double pen = 0;  // where shaping would put the next glyph, after the one before
    for (TextRun& run : line) {
        std::vector<double> places;
        for (double advance : run.advances) {
            const bool movesPen = advance > 0;
            const double place = movesPen ? cell * at++ + (cell - advance) / 2 : pen;
            places.push_back(place);
            pen = place + advance;
        }
        if (places.empty()) continue;
        run.x = places[0];
        for (size_t i = 0; i + 1 < places.size(); ++i) run.advances[i] = places[i + 1] - places[i];
    }
}

// The box the appearance is drawn in, its inner edge inside the border, and where text starts.
struct FieldBox {
    double width = 0;
    double height = 0;
    double border = 0;   // the border's width, 0 when none is drawn
    double padding = 0;  // from the outer edge to the text

    double innerWidth() const { return std::max(1.0, width - 2 * padding); }
    double innerHeight() const { return std::max(1.0, height - 2 * padding); }
};

std::string backgroundAndBorder(const FieldStyle& style, const FieldBox& box) {
    std::string content;
    if (!style.background.empty())
        content += colorOperator(style.background, false) + " 0 0 " + decimal(box.width) + " " + decimal(box.height) + " re f\n";
    if (box.border <= 0) return content;
    const double half = box.border / 2;
    content += colorOperator(style.borderColor, true) + " " + decimal(box.border) + " w ";
    if (style.borderStyle == 'U')
        return content + "0 " + decimal(half) + " m " + decimal(box.width) + " " + decimal(half) + " l S\n";
    if (style.borderStyle == 'D') content += "[3] 0 d ";
    return content + decimal(half) + " " + decimal(half) + " " + decimal(box.width - box.border) + " " +
           decimal(box.height - box.border) + " re S\n";
}

// The field's text, clipped to the inside of its border, as readers mark variable text.
std::string textContent(const FieldStyle& style, const FieldBox& box, const std::string& drawn) {
    const double inset = box.border;
    return "/Tx BMC\nq " + decimal(inset) + " " + decimal(inset) + " " + decimal(box.width - 2 * inset) + " " +
           decimal(box.height - 2 * inset) + " re W n\nBT " + colorOperator(style.textColor, false) + "\n" + drawn +
           "ET\nQ\nEMC\n";
}

// The text laid out in the field's faces; the one place field text is shaped, so text boxes and
// fields read alike in every script. Throws UncoveredText for a character no face has.
TextBlock fieldBlock(const std::string& text, const std::optional<FontFace>& face, double size, double maxWidth) {
    TextBlock block = layoutText(text, face, size, maxWidth);
    if (block.missing) throw UncoveredText(block.missing);
    return block;
}

double alignedX(const FieldStyle& style, const FieldBox& box, double lineWidth) {
    const int alignment = std::clamp(style.alignment, 0, 2);
    return box.padding + (box.innerWidth() - lineWidth) * alignment / 2;
}

// One line, centred in the field's height; a fitted size shrinks to the field's width.
TextBlock singleLine(const std::string& text, const std::optional<FontFace>& face, const FieldBox& box, double& size) {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::erase(line, '\r');
    if (size > 0) return fieldBlock(line, face, size, unbrokenWidth);
    size = std::clamp(box.innerHeight() / 1.15, smallestFittedSize, largestFittedSize);
    TextBlock block = fieldBlock(line, face, size, unbrokenWidth);
    if (block.width > box.innerWidth()) {
        size = std::max(smallestFittedSize, size * box.innerWidth() / block.width);
        block = fieldBlock(line, face, size, unbrokenWidth);
    }
    return block;
}

double centredBaseline(const FieldBox& box, const TextBlock& block, double size) {
    return (box.height + block.lineHeight) / 2 - firstBaselineDepth(size);
}

// The block's lines from the first baseline down, each aligned as the field asks; set as text
// boxes set theirs, so joined letters, marks and right-to-left runs come out the same.
std::string alignedLines(const TextBlock& block, const FieldStyle& style, const FieldBox& box, double size,
                         double baseline) {
    std::vector<double> shifts;
    for (const auto& line : block.runs) shifts.push_back(alignedX(style, box, widthOf(line)));
    return textBlockOperators(block, size, {0, baseline}, shifts);
}

enum class Wrapping { OneLine, Lines };

// A text field's text (or a combo box's choice); with `combCells`, one character to a cell.
std::string textFieldDrawing(const FieldStyle& style, const std::string& shown, Wrapping wrapping, int combCells,
                             const std::optional<FontFace>& face, const FieldBox& box, double& size, TextBlock& block) {
    if (wrapping == Wrapping::Lines) {
        const bool isFitted = size <= 0;
        size = isFitted ? largestFittedSize : size;
        block = fieldBlock(shown, face, size, box.innerWidth());
        while (isFitted && block.height > box.innerHeight() && size > smallestFittedSize) {
            size = std::max(smallestFittedSize, size - 1);
            block = fieldBlock(shown, face, size, box.innerWidth());
        }
        return alignedLines(block, style, box, size, box.height - box.padding - firstBaselineDepth(size));
    }
    block = singleLine(shown, face, box, size);
    if (block.runs.empty()) return {};
    const double baseline = centredBaseline(box, block, size);
    if (combCells <= 0) return alignedLines(block, style, box, size, baseline);
    intoCells(block.runs[0], box.width / combCells);
    return textBlockOperators(block, size, {0, baseline});
}

int chosenOption(const FormWidget& widget, const std::string& value) {
    for (size_t i = 0; i < widget.optionValues.size(); ++i)
        if (widget.optionValues[i] == value) return static_cast<int>(i);
    for (size_t i = 0; i < widget.optionLabels.size(); ++i)
        if (widget.optionLabels[i] == value) return static_cast<int>(i);
    return -1;
}

// A list box's rows from its top index, the chosen one highlighted; the top index moves when the
// choice would be out of view. Returns the top index shown.
int listDrawing(const FormWidget& widget, const FieldStyle& style, int chosen, const std::optional<FontFace>& face,
                const FieldBox& box, double& size, TextBlock& block, std::string& highlight, std::string& drawn) {
    size = size > 0 ? size : largestFittedSize;
    const double rowHeight = size * 1.15;
    const int rows = std::max(1, static_cast<int>(std::floor(box.innerHeight() / rowHeight)));
    const int count = static_cast<int>(widget.optionLabels.size());
    int top = std::clamp(style.topIndex, 0, std::max(0, count - 1));
    if (chosen >= 0 && chosen < top) top = chosen;
    if (chosen >= top + rows) top = chosen - rows + 1;
    // Rows that fit whole, and one more whose baseline still lies inside: its top shows, as it
    // would in a reader.
    const double firstRowTop = box.height - box.padding;
    int shown = rows;
    if (firstRowTop - shown * rowHeight - firstBaselineDepth(size) >= box.border) ++shown;
    std::string text;
    for (int row = top; row < std::min(count, top + shown); ++row) {
        std::string label = widget.optionLabels[static_cast<size_t>(row)];
        std::replace(label.begin(), label.end(), '\n', ' ');
        std::erase(label, '\r');
        text += (row == top ? "" : "\n") + label;
    }
    block = fieldBlock(text, face, size, unbrokenWidth);
    if (chosen >= top && chosen < top + shown) {
        const double rowTop = firstRowTop - (chosen - top) * block.lineHeight;
        highlight = std::string(selectionColor) + " " + decimal(box.border) + " " + decimal(rowTop - block.lineHeight) +
                    " " + decimal(box.width - 2 * box.border) + " " + decimal(block.lineHeight) + " re f\n";
    }
    drawn = alignedLines(block, style, box, size, firstRowTop - firstBaselineDepth(size));
    return top;
}

PreparedField prepareField(const FormWidget& widget, const FieldStyle& style, int index, const std::string& value,
                           bool setsValue, FontCollection& fonts) {
    PreparedField field;
    field.index = index;
    field.setsValue = setsValue;
    field.value = value;
    field.isChoice = widget.kind == FieldKind::Choice;
    field.rotation = style.rotation;
    const bool isTurned = style.rotation == 90 || style.rotation == 270;
    FieldBox box;
    box.width = isTurned ? widget.bounds.height : widget.bounds.width;
    box.height = isTurned ? widget.bounds.width : widget.bounds.height;
    box.border = style.borderColor.empty() ? 0 : std::max(0.0, style.borderWidth);
    box.padding = std::max(2.0, 2 * box.border);
    field.width = box.width;
    field.height = box.height;

    const std::optional<FontFace> face = faceNamed(style.baseFont);
    double size = style.fontSize;
    TextBlock block;
    std::string highlight;
    std::string drawn;
    if (field.isChoice) {
        field.chosen = chosenOption(widget, value);
        if (widget.isComboBox) {
            const std::string shown = field.chosen >= 0 && static_cast<size_t>(field.chosen) < widget.optionLabels.size()
                                          ? widget.optionLabels[static_cast<size_t>(field.chosen)]
                                          : value;
            drawn = textFieldDrawing(style, shown, Wrapping::OneLine, 0, face, box, size, block);
        } else {
            const int top = listDrawing(widget, style, field.chosen, face, box, size, block, highlight, drawn);
            if (top != style.topIndex) field.topIndex = top;
        }
    } else {
        // A password's value stays in the field, but no reader shows it, nor the flattened page.
        const std::string shown = widget.isPassword ? bulletsFor(value) : value;
        const Wrapping wrapping = widget.isMultiline ? Wrapping::Lines : Wrapping::OneLine;
        // Comb cells only for a plain single-line field with a length limit.
        const bool isComb = style.isComb && widget.maxLength > 0 && !widget.isMultiline && !widget.isPassword;
        drawn = textFieldDrawing(style, shown, wrapping, isComb ? widget.maxLength : 0, face, box, size, block);
    }
    field.content = backgroundAndBorder(style, box) + highlight + textContent(style, box, drawn);
    field.fonts = fonts.add(block);
    field.defaultAppearanceTail = " " + decimal(style.fontSize) + " Tf " + colorOperator(style.textColor, false);
    return field;
}

// Whether an appearance stream draws anything; one that cannot be read draws nothing.
bool drawsSomething(fz_context* context, pdf_obj* appearance) {
    fz_buffer* buffer = nullptr;
    try {
        guarded(context, [&] { buffer = pdf_load_stream(context, appearance); });
    } catch (const PdfFailure&) {
        return false;
    }
    const BufferHandle owned(buffer, DropWith<fz_drop_buffer>{context});
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(context, buffer, &data);
    return contentDrawsSomething(std::string_view(reinterpret_cast<const char*>(data), size));
}

bool isTextual(const FormWidget& widget) { return widget.kind == FieldKind::Text || widget.kind == FieldKind::Choice; }

PreparedField prepareButton(const FormWidget& widget, const FieldStyle& style, int index) {
    PreparedField field;
    field.index = index;
    field.isButton = true;
    // A button shown on names its on state, even when it has no looks that would name it.
    field.onState = !style.state.empty() && style.state != "Off" ? style.state
                    : widget.onState.empty()                        ? "Yes"
                                                                    : widget.onState;
    field.rotation = style.rotation;
    const bool isTurned = style.rotation == 90 || style.rotation == 270;
    field.width = isTurned ? widget.bounds.height : widget.bounds.width;
    field.height = isTurned ? widget.bounds.width : widget.bounds.height;
    ButtonStyle look;
    look.isRadio = widget.kind == FieldKind::RadioButton;
    look.caption = style.caption;
    look.markColor = style.textColor;
    look.background = style.background;
    look.borderColor = style.borderColor;
    look.borderWidth = style.borderWidth;
    ButtonLooks looks = buttonLooks(look, field.width, field.height);
    field.content = std::move(looks.on);
    field.offContent = std::move(looks.off);
    return field;
}

}  // namespace

FieldStyle readFieldStyle(fz_context* context, pdf_document* document, int pageIndex, int widgetIndex) {
    const char* appearance = nullptr;
    size_t appearanceLength = 0;
    int alignment = 0;
    int flags = 0;
    int rotation = 0;
    int topIndex = 0;
    float background[4] = {};
    float border[4] = {};
    int backgroundCount = 0;
    int borderCount = 0;
    float borderWidth = 1;
    const char* borderStyle = nullptr;
    const char* caption = nullptr;
    const char* state = nullptr;
    pdf_obj* shown = nullptr;
    pdf_obj* widget = nullptr;
    guarded(context, [&] {
        widget = nthWidget(context, pdf_lookup_page_obj(context, document, pageIndex), widgetIndex);
        if (!widget) return;
        pdf_obj* form = pdf_dict_getp(context, pdf_trailer(context, document), "Root/AcroForm");
        pdf_obj* defaults = pdf_dict_get_inheritable(context, widget, PDF_NAME(DA));
        if (!defaults) defaults = pdf_dict_get(context, form, PDF_NAME(DA));
        appearance = pdf_to_str_buf(context, defaults);
        appearanceLength = pdf_to_str_len(context, defaults);
        pdf_obj* quadding = pdf_dict_get_inheritable(context, widget, PDF_NAME(Q));
        alignment = pdf_to_int(context, quadding ? quadding : pdf_dict_get(context, form, PDF_NAME(Q)));
        flags = pdf_field_flags(context, widget);
        topIndex = pdf_to_int(context, pdf_dict_get_inheritable(context, widget, PDF_NAME(TI)));
        pdf_obj* look = pdf_dict_get(context, widget, PDF_NAME(MK));
        rotation = pdf_dict_get_int(context, look, PDF_NAME(R));
        pdf_obj* colors = pdf_dict_get(context, look, PDF_NAME(BG));
        backgroundCount = std::min(4, pdf_array_len(context, colors));
        for (int i = 0; i < backgroundCount; ++i) background[i] = pdf_array_get_real(context, colors, i);
        colors = pdf_dict_get(context, look, PDF_NAME(BC));
        borderCount = std::min(4, pdf_array_len(context, colors));
        for (int i = 0; i < borderCount; ++i) border[i] = pdf_array_get_real(context, colors, i);
        pdf_obj* lines = pdf_dict_get(context, widget, PDF_NAME(BS));
        if (pdf_is_dict(context, lines)) {
            if (pdf_dict_get(context, lines, PDF_NAME(W))) borderWidth = pdf_dict_get_real(context, lines, PDF_NAME(W));
            borderStyle = pdf_to_name(context, pdf_dict_get(context, lines, PDF_NAME(S)));
        } else if (pdf_array_len(context, pdf_dict_get(context, widget, PDF_NAME(Border))) >= 3) {
            borderWidth = pdf_array_get_real(context, pdf_dict_get(context, widget, PDF_NAME(Border)), 2);
        }
        caption = pdf_to_str_buf(context, pdf_dict_get(context, look, PDF_NAME(CA)));
        state = pdf_to_name(context, pdf_dict_get(context, widget, PDF_NAME(AS)));
        // The normal appearance; of a button's states, the on state's, which holds its mark.
        shown = pdf_dict_getp(context, widget, "AP/N");
        if (pdf_is_dict(context, shown) && !pdf_is_stream(context, shown)) {
            pdf_obj* states = shown;
            shown = nullptr;
            for (int i = 0; i < pdf_dict_len(context, states) && !shown; ++i)
                if (!pdf_name_eq(context, pdf_dict_get_key(context, states, i), PDF_NAME(Off)))
                    shown = pdf_dict_get_val(context, states, i);
            // A button shown on under a state it has no look for (office suites write /AS /Yes
            // beside looks named /on) shows nothing where readers keep to its looks.
            pdf_obj* current = pdf_dict_get(context, widget, PDF_NAME(AS));
            if (pdf_is_name(context, current) && !pdf_name_eq(context, current, PDF_NAME(Off)) &&
                !pdf_dict_get(context, states, current))
                shown = nullptr;
        }
        if (!pdf_is_stream(context, shown)) shown = nullptr;
    });
    FieldStyle style;
    if (!widget) return style;
    const DefaultAppearance defaults = parseDefaultAppearance(std::string(appearance ? appearance : "", appearanceLength));
    style.fontSize = defaults.fontSize;
    style.textColor = defaults.color;
    style.alignment = alignment;
    style.background.assign(background, background + backgroundCount);
    // A colour of no components is "transparent", as is no colour at all.
    style.borderColor.assign(border, border + borderCount);
    style.borderWidth = borderWidth;
    style.borderStyle = borderStyle && *borderStyle ? borderStyle[0] : 'S';
    style.rotation = ((rotation % 360) + 360) % 360 / 90 * 90;
    style.isComb = (flags & PDF_TX_FIELD_IS_COMB) != 0;
    style.topIndex = std::max(0, topIndex);
    style.caption = caption ? caption[0] : 0;
    style.state = state ? state : "";
    style.hasAppearance = shown && drawsSomething(context, shown);

    const char* baseFont = nullptr;
    const std::string& resource = defaults.fontResource;
    guarded(context, [&] {
        pdf_obj* resources = pdf_dict_get_inheritable(context, widget, PDF_NAME(DR));
        if (!resources) resources = pdf_dict_getp(context, pdf_trailer(context, document), "Root/AcroForm/DR");
        pdf_obj* font = pdf_dict_gets(context, pdf_dict_get(context, resources, PDF_NAME(Font)), resource.c_str());
        baseFont = pdf_to_name(context, pdf_dict_get(context, font, PDF_NAME(BaseFont)));
    });
    style.baseFont = baseFont ? baseFont : "";
    // Forms name the standard fonts by short resource names too.
    if (style.baseFont.empty()) style.baseFont = resource;
    return style;
}

PreparedForm prepareForm(fz_context* context, pdf_document* source, int pageIndex,
                         const std::vector<FormWidget>& widgets, const std::vector<WidgetValue>& values,
                         FieldDrawing drawing, FontCollection& fonts) {
    PreparedForm form;
    std::vector<bool> isGiven(widgets.size(), false);
    for (const WidgetValue& value : values) {
        if (value.index < 0 || static_cast<size_t>(value.index) >= widgets.size()) continue;
        const FormWidget& widget = widgets[static_cast<size_t>(value.index)];
        if (!value.text) {
            form.buttons.push_back({value.index, value.isOn});
        } else if (isTextual(widget)) {
            isGiven[static_cast<size_t>(value.index)] = true;
            const FieldStyle style = readFieldStyle(context, source, pageIndex, value.index);
            form.fields.push_back(prepareField(widget, style, value.index, *value.text, true, fonts));
        }
    }
    if (!drawing.drawsEveryField && !drawing.drawsMissing) return form;
    for (size_t i = 0; i < widgets.size(); ++i) {
        const FormWidget& widget = widgets[i];
        // An unsigned signature field rightly shows nothing.
        if (isGiven[i] || widget.isHidden || widget.kind == FieldKind::Signature) continue;
        const int index = static_cast<int>(i);
        const FieldStyle style = readFieldStyle(context, source, pageIndex, index);
        if (isTextual(widget)) {
            if (style.hasAppearance && !drawing.drawsEveryField) continue;
            try {
                form.fields.push_back(prepareField(widget, style, index, widget.text, false, fonts));
            } catch (const UncoveredText&) {
                if (style.hasAppearance) continue;  // it keeps the look its own program gave it
                if (drawing.drawsMissing) throw;
                form.leavesUndrawn = true;
            }
        } else if (style.hasAppearance) {
            continue;
        } else if (widget.kind == FieldKind::CheckBox || widget.kind == FieldKind::RadioButton) {
            form.fields.push_back(prepareButton(widget, style, index));
        } else {
            form.leavesUndrawn = true;  // a push button: its caption is the reader's to draw
        }
    }
    return form;
}

bool asksReadersToDraw(fz_context* context, pdf_document* document) {
    return pdf_to_bool(context, pdf_dict_getp(context, pdf_trailer(context, document), "Root/AcroForm/NeedAppearances"));
}

}  // namespace quarrix::pdf::detail
