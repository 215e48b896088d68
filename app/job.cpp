/*
 * Builds a job, names its inputs for display, and maps the text setting of an outside request onto
 * an option of its tool. A job owns its options, so a setting has to be applied before they are
 * passed in, or to the job's own copy.
 */
#include "app/job.h"

namespace quarrix {

// Members initialise in declaration order, so options is filled before reveal reads it. The this->
// is needed because the parameter of the same name has been moved from by then.
Job::Job(Tool tool, Paths inputs, ToolOptions options, JobOrigin origin)
    : id(QUuid::createUuid()),
      tool(tool),
      inputs(std::move(inputs)),
      options(std::move(options)),
      reveal(this->options.revealWhenDone),
      background(origin == JobOrigin::Outside) {}

QString Job::inputSummary() const {
    if (inputs.size() == 1) {
        // A folder given as "photos/" still names the folder, not an empty last component.
        const std::filesystem::path& input = inputs.front();
        const std::filesystem::path name = input.has_filename() ? input.filename() : input.parent_path().filename();
        return QString::fromStdString(name.string());
    }
    return QString::number(inputs.size()) + QStringLiteral(" items");
}

namespace {

template <typename Enum>
void assignIfRawValue(Enum& field, std::string_view setting) {
    if (const std::optional<Enum> value = fromRawValue<Enum>(setting)) field = *value;
}

}  // namespace

void applyRequestSetting(ToolOptions& options, Tool tool, std::string_view setting) {
    switch (tool) {
    case Tool::CompressVideo:
        if (const auto preset = fromRawValue<VideoPreset>(setting)) options.applyVideoPreset(*preset);
        return;
    case Tool::ConvertAudio: assignIfRawValue(options.audioFormat, setting); return;
    case Tool::ExportSVG: assignIfRawValue(options.svgFormat, setting); return;
    case Tool::Convert: assignIfRawValue(options.convertFormat, setting); return;
    case Tool::RotatePDF: assignIfRawValue(options.pdfRotate, setting); return;
    // Tools without a case above share the transform field.
    default: assignIfRawValue(options.transform, setting); return;
    }
}

}  // namespace quarrix
