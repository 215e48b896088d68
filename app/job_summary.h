// What a finished job's results come to: the one summary line every surface shows, the two
// outcome flags its record carries, and the text the text-extraction tool leaves on the
// clipboard. Pure functions of the results, so every case is a table row in the tests.
#pragma once

#include "catalog/tool.h"
#include "engine/item_result.h"

#include <QString>

#include <optional>
#include <vector>

namespace quarrix {

using ItemResults = std::vector<ItemResult>;

// "2 done · 1 skipped · 1 stopped partway · 1 not started · 1 failed · 7.3s", with a saving part
// for the four shrinking tools when their done files got smaller. Files the engine never started
// because of a stop ("Stopped") and files a stop interrupted ("Stopped partway") are told apart
// from other skipped files by those messages.
QString summaryLine(const ItemResults& results, Tool tool, double elapsedSeconds);
// A file the stop kept from starting (the engine's "Stopped").
bool isNotStarted(const ItemResult& result);

struct JobOutcome {
    // Stopped, and at least one file did not end done: a stop after the last file is no stop.
    bool wasStopped = false;
    // Nothing was found, or (not stopped and) a file failed. Never set together with a stop.
    bool hadFailures = false;
};
JobOutcome outcomeOf(const ItemResults& results, bool wasCancelled);

// Clipboard text at most this many bytes of UTF-8; more would stall the clipboard owner.
inline constexpr std::size_t clipboardTextLimit = 4'999'999;

// The text of the done results' outputs, in result and output order: one text as it is, several
// as "=== <output name without extension> ===" blocks joined by a blank line. Outputs that are
// not readable UTF-8 are left out with their names. Nothing when no text was read or the text
// exceeds the clipboard limit.
std::optional<QString> extractedText(const ItemResults& results);

}  // namespace quarrix
