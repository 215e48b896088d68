/*
 * Asks ICU for the locale's best pattern for a set of fields, then formats the timestamp with it
 * in the same locale. The ICU steps share one status, checked before each result is used, and a
 * failure gives an empty string.
 */
#include "platform/text/date_time_format.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace quarrix::text {

std::string monthDayTime(std::int64_t millisecondsSinceEpoch, std::string_view locale, std::string_view timeZone) {
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status)) return {};
    // "j": the locale's own hour cycle, with its short day-period marker where it uses one.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"MMMdjmm"), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return {};
    if (!timeZone.empty()) {
        // The format takes ownership of the zone. ICU answers an unknown name with a zone that
        // behaves as GMT, not null.
        format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(timeZone))));
    }
    icu::UnicodeString shown;
    // UDate also counts milliseconds from the epoch, so no scaling is needed.
    format.format(static_cast<UDate>(millisecondsSinceEpoch), shown);
    std::string utf8;
    shown.toUTF8String(utf8);
    return utf8;
}

}  // namespace quarrix::text
