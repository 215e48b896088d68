/*
 * Checks how finished jobs become the cards of the recent section. record() and history() make
 * numbered jobs, RecentJobsModel::make picks and counts the cards, and RecentCardModel::make works
 * out what one card shows. Most cases need only these models; the last test builds a real
 * RecentCard and clicks its reveal button.
 */
#include "window/recent_jobs_model.h"

#include "app/app_state.h"
#include "window/recent_section.h"

#include <QSignalSpy>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

// The number goes into the source, the summary and the output path, so a card's text tells which
// record it came from. The finish time is fixed, so results don't depend on when the test runs.
JobRecord record(int number, Tool tool = Tool::Resize) {
    JobRecord made;
    made.id = QUuid::createUuid();
    made.tool = tool;
    made.source = QStringLiteral("%1 images").arg(number);
    made.summary = QStringLiteral("%1 done · 1.2s").arg(number);
    made.outputs = {"/out/" + std::to_string(number) + ".jpg"};
    made.finished = QDateTime(QDate(2026, 5, 4), QTime(14, 5), QTimeZone::utc());
    return made;
}

// The model takes its cards from the front of this list, so the order decides which jobs are
// shown.
JobRecords history(int size) {
    JobRecords records;
    for (int number = size; number >= 1; --number) records.push_back(record(number));  // newest first
    return records;
}

TEST(RecentJobsModel, ShowsTheSixNewestAndCountsTheRest) {
    struct Case {
        int records;
        std::size_t cards;
        const char* count;
    } const cases[] = {{0, 0, ""}, {1, 1, ""}, {6, 6, ""}, {7, 6, "Latest 6 of 7"}, {8, 6, "Latest 6 of 8"}};
    for (const Case& c : cases) {
        const auto model = RecentJobsModel::make(history(c.records), "en_US");
        EXPECT_EQ(model.isEmpty, c.records == 0) << c.records;
        EXPECT_EQ(model.cards.size(), c.cards) << c.records;
        EXPECT_EQ(model.count, c.count) << c.records;
        if (c.records > 0) {
            EXPECT_EQ(model.cards.front().headline, QStringLiteral("Resize – %1 images").arg(c.records));
        }
        if (c.records > 6) {
            // Six cards counted down from the newest: with 8 records they are 8 to 3, and 8 - 5 =
            // 3 is the last.
            EXPECT_EQ(model.cards.back().headline, QStringLiteral("Resize – %1 images").arg(c.records - 5));
        }
    }
}

TEST(RecentJobsModel, CardNamesTheGroupMarksTroubleAndCapsTheReveal) {
    // Carries both kinds of trouble, to show which mark is chosen when they meet.
    JobRecord stoppedWithFailures = record(1, Tool::CompressPDF);
    stoppedWithFailures.wasStopped = true;
    stoppedWithFailures.hadFailures = true;
    JobRecord failures = record(2, Tool::CompressVideo);
    failures.hadFailures = true;
    JobRecord nothingWritten = record(3);
    nothingWritten.outputs.clear();
    JobRecord many = record(4);
    many.outputs.clear();
    // Well over the cap of 300. The index in each path proves that the first 300 are kept, in
    // their order.
    for (int index = 0; index < 1000; ++index) many.outputs.push_back("/out/" + std::to_string(index) + ".jpg");

    const auto stopped = RecentCardModel::make(stoppedWithFailures, "en_US");
    EXPECT_EQ(stopped.tag, "PDF");
    EXPECT_EQ(stopped.mark, RecentCardModel::Mark::Stopped);  // the stop wins
    EXPECT_EQ(RecentCardModel::make(failures).mark, RecentCardModel::Mark::Failures);
    EXPECT_EQ(RecentCardModel::make(record(5)).mark, RecentCardModel::Mark::None);
    EXPECT_FALSE(RecentCardModel::make(nothingWritten).showsReveal);
    const auto capped = RecentCardModel::make(many);
    EXPECT_TRUE(capped.showsReveal);
    ASSERT_EQ(capped.revealed.size(), 300u);
    EXPECT_EQ(capped.revealed.front(), "/out/0.jpg");
    EXPECT_EQ(capped.revealed.back(), "/out/299.jpg");
}

TEST(RecentJobsModel, FinishTimesFollowTheLocale) {
    JobRecord berlin = record(1);
    // The expected 16:05 is the record's own Berlin clock time, so it must not be converted to the
    // zone of the machine running the test. The en_US text has a narrow no-break space before PM.
    berlin.finished = QDateTime(QDate(2026, 5, 4), QTime(16, 5), QTimeZone("Europe/Berlin"));
    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "May 4, 4:05\u202fPM"}, {"en_GB", "4 May, 16:05"}, {"de_DE", "4. Mai, 16:05"}, {"fr_FR", "4 mai, 16:05"}};
    for (const auto& [locale, shown] : cases)
        EXPECT_EQ(RecentCardModel::make(berlin, locale).finished.toStdString(), shown) << locale;
}

TEST(RecentJobsModel, AsManyColumnsOfAtLeast240AsFit) {
    // These widths fit columns of 240 with gaps of 12: two need 240 + 12 + 240 = 492 and three
    // need 744, so 491 and 743 fall one short. Four would need 996, so 936 still gives three. Even
    // a width of 0 gives one column.
    const std::pair<int, int> cases[] = {{0, 1}, {240, 1}, {491, 1}, {492, 2}, {743, 2}, {744, 3}, {936, 3}};
    for (const auto& [width, columns] : cases) EXPECT_EQ(RecentJobsModel::columns(width), columns) << width;
}

TEST(RecentCard, TheRevealButtonHandsOverTheFirst300OutputsAndIsMissingWithoutOutputs) {
    JobRecord many = record(1);
    many.outputs.clear();
    for (int index = 0; index < 1000; ++index) many.outputs.push_back("/out/" + std::to_string(index) + ".jpg");
    RecentCard card(RecentCardModel::make(many));
    ASSERT_NE(card.revealButton(), nullptr);
    EXPECT_EQ(card.revealButton()->toolTip(), "Show in Files");
    QSignalSpy revealed(&card, &RecentCard::revealRequested);
    card.revealButton()->click();
    ASSERT_EQ(revealed.size(), 1);
    // The first front() is the first signal sent, the second its first argument.
    EXPECT_EQ(revealed.front().front().value<Paths>().size(), 300u);

    JobRecord nothing = record(2);
    nothing.outputs.clear();
    EXPECT_EQ(RecentCard(RecentCardModel::make(nothing)).revealButton(), nullptr);
}

}  // namespace
}  // namespace quarrix
