// What the results panel lists: one row per input file of the last window job, at most 200.
#pragma once

#include "engine/item_result.h"

#include <QString>

#include <vector>

namespace quarrix {

struct ResultRow {
    std::string id;
    ItemResult::Status status = ItemResult::Status::Done;
    QString source;      // the source's file name
    QString firstOutput; // the first output's file name; empty when nothing was written
    std::vector<std::filesystem::path> outputs;  // what the output link shows
    QString detail;      // the message, else the size of a done file, else nothing
};

struct ResultsModel {
    static constexpr std::size_t rowLimit = 200;

    std::vector<ResultRow> rows;
    QString overflow;  // "…and N more"; empty when every result has a row

    static ResultsModel make(const std::vector<ItemResult>& results);
};

}  // namespace quarrix
