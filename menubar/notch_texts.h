// What the activity pill writes and in which colour, derived from its model and the application
// state at each paint: the tool shown, the done symbol and colour, the title and subtitle lines.
#pragma once

#include "app/app_state.h"
#include "menubar/notch_model.h"

#include <QColor>

#include <optional>
#include <string>

namespace quarrix::NotchTexts {

enum class DoneTone { Green, Gray, Orange };

std::optional<Tool> tool(const NotchModel& model, const AppState& state);
DoneTone doneTone(const std::optional<JobRecord>& finished);
std::string doneSymbol(const std::optional<JobRecord>& finished);
QColor toneColor(DoneTone tone);
QString titleLine(const NotchModel& model, const AppState& state);
QString subtitleLine(const NotchModel& model, const AppState& state);
// "+2" beside the tool's symbol while jobs wait; empty in the done phase or with none waiting.
QString waitingBadge(const NotchModel& model, const AppState& state);
// The reveal button shows at most this many outputs.
Paths revealedOutputs(const JobRecord& record);

}  // namespace quarrix::NotchTexts
