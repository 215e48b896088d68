/*
 * Builds the results of files that failed or were skipped, and turns byte counts into display
 * text. Both factories go through the one constructor, which draws a new id each time. Sizes pass
 * through unit choice, rounding and a possible step up to the next unit before the trailing zeros
 * are trimmed.
 */
#include "engine/item_result.h"

#include "catalog/uuid.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>

namespace quarrix {

namespace {

std::string formatFixed(double value, int decimals) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // A failed conversion gives an empty text, which the search for a point below leaves alone.
    std::string text(buffer, error == std::errc() ? end : buffer);
    // "1.0 MB" reads as "1 MB" in file managers.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        // "1.20" stops at "1.2", while "1.00" has become "1." and loses its point too.
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

ItemResult::ItemResult(std::filesystem::path source, std::vector<std::filesystem::path> outputs, Status status,
                       std::optional<std::string> message, std::int64_t bytesIn, std::int64_t bytesOut)
    : id(newUuid()),
      source(std::move(source)),
      outputs(std::move(outputs)),
      status(status),
      message(std::move(message)),
      bytesIn(bytesIn),
      bytesOut(bytesOut) {}

ItemResult ItemResult::failed(const std::filesystem::path& source, const std::exception& error) {
    // The text is copied, so the result may outlive the exception.
    return ItemResult(source, {}, Status::Failed, std::string(error.what()), 0, 0);
}

ItemResult ItemResult::skipped(const std::filesystem::path& source, std::string message) {
    return ItemResult(source, {}, Status::Skipped, std::move(message), 0, 0);
}

std::string formatBytes(std::int64_t bytes) {
    if (bytes == 0) return "Zero KB";
    const bool isNegative = bytes < 0;
    // Widened before the sign is dropped, since the lowest 64-bit value has no positive
    // counterpart.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    const std::string sign = isNegative ? "-" : "";
    if (magnitude < 1000) return sign + std::to_string(static_cast<long long>(magnitude)) + (magnitude == 1 ? " byte" : " bytes");
    struct Unit { const char* name; double size; int decimals; };
    static constexpr Unit units[] = {{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}, {"PB", 1e15, 2}};
    const Unit* unit = &units[0];
    for (const Unit& candidate : units) {
        if (magnitude >= candidate.size) unit = &candidate;
    }
    // A value that rounds up to the next unit is shown in it ("999,999 bytes" is "1 MB").
    double scaled = magnitude / unit->size;
    const double factor = std::pow(10.0, unit->decimals);
    // 999,600 bytes round to 1000 KB, so they become 0.9996 MB. The last unit has no successor and
    // may show 1000 or more.
    if (std::round(scaled * factor) / factor >= 1000 && unit != &units[std::size(units) - 1]) {
        ++unit;
        scaled = magnitude / unit->size;
    }
    // After a step up the factor is still the smaller unit's; 0.9996 rounds to 1 with it all the
    // same.
    return sign + formatFixed(std::round(scaled * factor) / factor, unit->decimals) + " " + unit->name;
}

}  // namespace quarrix
