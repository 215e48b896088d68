/*
 * Boils the per-file results of one job down to a summary line, two outcome flags and the text for
 * the clipboard. The public functions work from their arguments alone and keep no state between
 * calls. Skipped files are sorted by comparing their message with the two constants below, so
 * these must match the engine's wording exactly.
 */
#include "app/job_summary.h"

#include "app/app_texts.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace quarrix {

namespace {

// The engine's own words for files a stop kept from finishing.
const std::string notStartedMessage = "Stopped";
const std::string partwayMessage = "Stopped partway";

bool hasMessage(const ItemResult& result, const std::string& message) {
    return result.status == ItemResult::Status::Skipped && result.message == message;
}

bool reportsSaving(Tool tool) {
    return tool == Tool::Compress || tool == Tool::Resize || tool == Tool::CompressVideo || tool == Tool::CompressPDF;
}

std::optional<QString> savingPart(const ItemResults& results) {
    std::int64_t bytesIn = 0;
    std::int64_t bytesOut = 0;
    for (const ItemResult& result : results) {
        if (result.status != ItemResult::Status::Done) continue;
        bytesIn += result.bytesIn;
        bytesOut += result.bytesOut;
    }
    // Guards the division below against zero input bytes; outputs that stayed equal or grew give
    // no saving part.
    if (bytesIn < 1 || bytesOut >= bytesIn) return std::nullopt;
    const double saved = (1.0 - static_cast<double>(bytesOut) / static_cast<double>(bytesIn)) * 100.0;
    // The cast cuts the fraction off, so a saving is not rounded up: 1000 bytes in and 335 out is
    // 66.5, passed on as 66.
    return AppTexts::saving(static_cast<int>(saved), bytesIn, bytesOut);
}

std::optional<QString> readUtf8(const std::filesystem::path& file) {
    QFile input(QString::fromStdString(file.string()));
    if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = input.readAll();
    // readAll returns whatever it got before an error, so this check is what tells a broken read
    // from a whole file.
    if (input.error() != QFileDevice::NoError) return std::nullopt;
    // Stateless turns a character cut off at the end of the file into an error instead of holding
    // it for a next call. Decoding happens as the QString is built, so hasError has to be asked
    // after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

bool isNotStarted(const ItemResult& result) { return hasMessage(result, notStartedMessage); }

QString summaryLine(const ItemResults& results, Tool tool, double elapsedSeconds) {
    int done = 0, skipped = 0, partway = 0, notStarted = 0, failed = 0;
    for (const ItemResult& result : results) {
        switch (result.status) {
        case ItemResult::Status::Done: ++done; break;
        case ItemResult::Status::Failed: ++failed; break;
        case ItemResult::Status::Skipped:
            if (hasMessage(result, partwayMessage)) ++partway;
            else if (isNotStarted(result)) ++notStarted;
            else ++skipped;
            break;
        }
    }
    // The done count is listed even at 0; the other counts appear only above 0.
    QStringList parts{AppTexts::doneCount(done)};
    if (skipped > 0) parts << AppTexts::skippedCount(skipped);
    if (partway > 0) parts << AppTexts::stoppedPartwayCount(partway);
    if (notStarted > 0) parts << AppTexts::notStartedCount(notStarted);
    if (failed > 0) parts << AppTexts::failedCount(failed);
    parts << AppTexts::elapsed(elapsedSeconds);
    if (reportsSaving(tool))
        if (const auto saving = savingPart(results)) parts << *saving;
    return parts.join(AppTexts::separator);
}

JobOutcome outcomeOf(const ItemResults& results, bool wasCancelled) {
    JobOutcome outcome;
    // any_of is false for an empty list, so a cancelled job without results is not stopped but
    // counts as failed below.
    outcome.wasStopped = wasCancelled && std::any_of(results.begin(), results.end(), [](const ItemResult& result) {
                             return result.status != ItemResult::Status::Done;
                         });
    outcome.hadFailures = results.empty() ||
                          (!outcome.wasStopped && std::any_of(results.begin(), results.end(), [](const ItemResult& result) {
                               return result.status == ItemResult::Status::Failed;
                           }));
    return outcome;
}

std::optional<QString> extractedText(const ItemResults& results) {
    struct Piece {
        QString name;
        QString text;
    };
    std::vector<Piece> pieces;
    std::size_t bytes = 0;
    for (const ItemResult& result : results) {
        if (result.status != ItemResult::Status::Done) continue;
        for (const std::filesystem::path& output : result.outputs) {
            auto text = readUtf8(output);
            if (!text) continue;
            // Already too large for the clipboard: reading the rest would only cost memory.
            bytes += static_cast<std::size_t>(text->toUtf8().size());
            if (bytes > clipboardTextLimit) return std::nullopt;
            pieces.push_back({QString::fromStdString(output.stem().string()), std::move(*text)});
        }
    }
    if (pieces.empty()) return std::nullopt;
    QString text;
    if (pieces.size() == 1) {
        text = pieces.front().text;
    } else {
        QStringList blocks;
        for (const Piece& piece : pieces) blocks << QStringLiteral("=== ") + piece.name + QStringLiteral(" ===\n") + piece.text;
        text = blocks.join(QStringLiteral("\n\n"));
    }
    // The running total left out headings and blank lines. Two pieces named "a" and "b" add 10 +
    // 10 + 2 bytes, so 4,999,980 bytes of text pass the loop but come to 5,000,002 here.
    if (static_cast<std::size_t>(text.toUtf8().size()) > clipboardTextLimit) return std::nullopt;
    return text;
}

}  // namespace quarrix
