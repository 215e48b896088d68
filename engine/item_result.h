// The outcome of one input file of a job: done, skipped or failed, with the line shown beside the
// file and the byte counts. The processor returns one per input, in input order.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrix {

struct ItemResult {
    enum class Status { Done, Skipped, Failed };

    std::string id;  // a fresh random UUID for every result
    std::filesystem::path source;
    std::vector<std::filesystem::path> outputs;
    Status status = Status::Done;
    std::optional<std::string> message;
    std::int64_t bytesIn = 0;
    std::int64_t bytesOut = 0;
    // Done, but inputs of the one combined output were left out (a merge that skipped a PDF it
    // could not read): the output stands, yet the job did not do all it was asked, and the
    // command line ends as it does when a file failed.
    bool hasSkippedInputs = false;

    ItemResult(std::filesystem::path source, std::vector<std::filesystem::path> outputs, Status status,
               std::optional<std::string> message, std::int64_t bytesIn, std::int64_t bytesOut);

    // A failed result whose message is the error's text; no outputs, sizes 0.
    static ItemResult failed(const std::filesystem::path& source, const std::exception& error);
    static ItemResult skipped(const std::filesystem::path& source, std::string message);
};

// A byte count in the style file managers show sizes: decimal units, "Zero KB", "512 bytes",
// "1.2 MB". Independent of the locale.
std::string formatBytes(std::int64_t bytes);

}  // namespace quarrix
