/*
 * Formats one fixed instant, in milliseconds since 1970, for several locales and time zones and
 * compares the whole text.
 */
#include "platform/text/date_time_format.h"

#include <gtest/gtest.h>

namespace quarrix::text {
namespace {

// 4 May 2026, 14:05 UTC.
constexpr std::int64_t afternoon = 1777903500000;

TEST(MonthDayTime, TheLocaleDecidesOrderPunctuationAndHourCycle) {
    struct Case {
        // The zone shifts the hour as well: in May, Berlin is two hours ahead of UTC and Tokyo
        // nine, so 14:05 becomes 16:05 and 23:05.
        const char* locale;
        const char* timeZone;
        const char* shown;
    } const cases[] = {
        {"en_US", "UTC", "May 4, 2:05\u202fPM"},
        {"en_GB", "UTC", "4 May, 14:05"},
        {"de_DE", "Europe/Berlin", "4. Mai, 16:05"},
        {"fr_FR", "UTC", "4 mai, 14:05"},
        {"ja_JP", "Asia/Tokyo", "5月4日 23:05"},
    };
    for (const Case& c : cases) EXPECT_EQ(monthDayTime(afternoon, c.locale, c.timeZone), c.shown) << c.locale;
}

TEST(MonthDayTime, NoYearNoSecondsAndAnUnknownLocaleStillGivesATime) {
    // At 14:05:59, seconds would show up as ":59".
    const std::string shown = monthDayTime(afternoon + 59000, "en_US", "UTC");
    EXPECT_EQ(shown.find("2026"), std::string::npos);
    EXPECT_EQ(shown.find(":59"), std::string::npos);
    EXPECT_FALSE(monthDayTime(afternoon, "xx_YY", "UTC").empty());
}

}  // namespace
}  // namespace quarrix::text
