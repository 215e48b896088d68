/*
 * Checks how the results of a job become the rows of the results list. Each test passes ItemResult
 * values to ResultsModel::make and reads the rows back: how many there are, the detail text beside
 * each and the link to the outputs. The model is plain data, so no window or application is
 * needed.
 */
#include "window/results_model.h"

#include <gtest/gtest.h>

namespace quarrix {
namespace {

using Status = ItemResult::Status;
using Paths = std::vector<std::filesystem::path>;

// Every result is a finished file without outputs whose size didn't change; only their number
// matters to the test.
std::vector<ItemResult> doneFiles(int count) {
    std::vector<ItemResult> results;
    for (int index = 0; index < count; ++index)
        results.emplace_back("/in/" + std::to_string(index) + ".jpg", Paths{}, Status::Done, std::nullopt, 10, 10);
    return results;
}

TEST(ResultsModel, ListsTwoHundredRowsThenAnOverflowLine) {
    // The pair sits on either side of the limit: 200 results fill the list with no extra line, and
    // the 201st is only counted.
    const struct {
        int results;
        std::size_t rows;
        const char* overflow;
    } cases[] = {{200, 200, ""}, {201, 200, "…and 1 more"}};
    for (const auto& example : cases) {
        const auto model = ResultsModel::make(doneFiles(example.results));
        EXPECT_EQ(model.rows.size(), example.rows);
        EXPECT_EQ(model.overflow.toStdString(), example.overflow);
    }
}

TEST(ResultsModel, DetailIsTheMessageBeforeTheSizeAndASizeOnlyForWrittenDoneFiles) {
    // A message takes the place of the size, and without one only a Done file with bytes written
    // shows a size, in decimal units: 1,200,000 is "1.2 MB". The message "Stopped" on a skipped
    // file is reworded to "Not started", while "Stopped partway" stays as it is.
    const struct {
        Status status;
        std::optional<std::string> message;
        std::int64_t bytesOut;
        const char* detail;
    } cases[] = {
        {Status::Done, std::nullopt, 1'200'000, "1.2 MB"},
        {Status::Done, "Already black and white", 1'200'000, "Already black and white"},
        {Status::Done, std::nullopt, 0, ""},
        {Status::Skipped, std::nullopt, 5000, ""},
        {Status::Failed, std::nullopt, 5000, ""},
        {Status::Failed, "Couldn’t read the file.", 0, "Couldn’t read the file."},
        {Status::Skipped, "Stopped", 0, "Not started"},
        {Status::Skipped, "Stopped partway", 0, "Stopped partway"},
    };
    for (const auto& example : cases) {
        const ItemResult result("/in/a.jpg", Paths{}, example.status, example.message, 1, example.bytesOut);
        EXPECT_EQ(ResultsModel::make({result}).rows.front().detail.toStdString(), example.detail);
    }
}

TEST(ResultsModel, TheOutputLinkIsNamedAfterTheFirstOutputAndShowsThemAll) {
    const Paths pages{"/in/book-1.pdf", "/in/book-2.pdf", "/in/book-3.pdf"};
    const ItemResult split("/in/book.pdf", pages, Status::Done, std::nullopt, 1, 3);
    const ItemResult none("/in/other.pdf", Paths{}, Status::Skipped, "Stopped", 1, 0);
    const auto model = ResultsModel::make({split, none});
    EXPECT_EQ(model.rows[0].source.toStdString(), "book.pdf");
    EXPECT_EQ(model.rows[0].firstOutput.toStdString(), "book-1.pdf");
    EXPECT_EQ(model.rows[0].outputs, pages);
    // The row keeps the id of its result, which ties the two together.
    EXPECT_EQ(model.rows[0].id, split.id);
    EXPECT_TRUE(model.rows[1].firstOutput.isEmpty());
}

}  // namespace
}  // namespace quarrix
