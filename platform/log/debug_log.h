// Where the libraries' own words go. People see only the program's fixed messages; the text a C
// library gave for a failure ("Invalid data found when processing input") is written here, to
// standard error, and only when the environment variable QUARRIX_DEBUG is set (to anything but
// "0" or nothing), so a developer can still learn why a file failed.
#pragma once

#include <string_view>

namespace quarrix::DebugLog {

// Whether QUARRIX_DEBUG asks for the log; read once per process.
bool isEnabled();

// One line "quarrix[area]: text" on standard error when the log is on; whole lines, also when
// several threads write at once.
void write(std::string_view area, std::string_view text);

}  // namespace quarrix::DebugLog
