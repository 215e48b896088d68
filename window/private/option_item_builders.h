// The makers of option items shared by the tables of the image, document and media tools: each
// binds one control to one field of the options record, reading the live value and writing a
// copy. Only the options panel model uses them.
#pragma once

#include "window/options_panel_model.h"

#include "app/app_texts.h"


namespace quarrix::OptionBuilders {

OptionItem row(const QString& label, std::vector<OptionControl> controls);
OptionItem note(const QString& text, std::string symbol = "info.circle");

// A picker over enumeration cases, each titled by its title in the catalog unless `titles` says
// otherwise; the stored value not among `cases` selects nothing.
template <OptionEnum E>
OptionControl enumPicker(ControlKind kind, std::string field, E ToolOptions::*member, const ToolOptions& options,
                         const std::vector<E>& cases, int width, const QStringList& titles = {}) {
    OptionControl control;
    control.kind = kind;
    control.field = std::move(field);
    control.width = width;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        control.choices << (titles.isEmpty() ? toQString(title(cases[index])) : titles.at(qsizetype(index)));
        if (options.*member == cases[index]) control.selected = int(index);
    }
    control.choose = [member, cases](ToolOptions& changed, int index) { changed.*member = cases.at(std::size_t(index)); };
    return control;
}

// A segmented picker over the field's choices in the options table, each shown in plain digits
// followed by `suffix`.
OptionControl numberChoices(std::int64_t ToolOptions::*member, const ToolOptions& options, const QString& suffix,
                            int width);
// A pop-up over the field's choices with a title of its own for each.
OptionControl numberMenu(std::int64_t ToolOptions::*member, const ToolOptions& options, const QStringList& titles,
                         int width);
OptionControl checkbox(const QString& text, std::string field, bool ToolOptions::*member, const ToolOptions& options);
OptionControl switchControl(const QString& text, std::string field, bool ToolOptions::*member, const ToolOptions& options);
OptionControl qualitySlider(std::string field, double ToolOptions::*member, const ToolOptions& options);
// A number field over the field's range in the options table.
OptionControl numberField(std::int64_t ToolOptions::*member, const ToolOptions& options, const QString& unit);
// Segments titled PNG, JPG…, 62 wide each.
OptionControl formatPicker(std::string field, ImageFormat ToolOptions::*member, const ToolOptions& options,
                           const std::vector<ImageFormat>& formats);
// "H.264 · plays everywhere" and, where HEVC can be encoded, "HEVC · smaller files".
OptionControl codecPicker(std::string field, VideoCodec ToolOptions::*member, const ToolOptions& options,
                          bool hevcAvailable);
OptionControl caption(const QString& text, std::string symbol = {}, bool secondary = true);

}  // namespace quarrix::OptionBuilders
