// Dates and times as the user's locale writes them, through ICU's pattern generator: the program
// names the fields it wants and the locale decides their order, punctuation and hour cycle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarrix::text {

// Abbreviated month, day, hour and minute, with no year and no seconds ("May 4, 10:30 AM" in
// en_US, "4. Mai, 10:30" in de_DE). `locale` is an ICU or POSIX locale name ("de_DE", "en-US");
// an empty one is ICU's default. `timeZone` is an Olson name ("Europe/Berlin"); an empty one is
// the system's. Gives UTF-8; never throws (an unusable locale falls back to ICU's root rules).
std::string monthDayTime(std::int64_t millisecondsSinceEpoch, std::string_view locale = {},
                         std::string_view timeZone = {});

}  // namespace quarrix::text
