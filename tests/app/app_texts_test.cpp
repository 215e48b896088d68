/*
 * Checks the wording of the question asked before quitting with work under way: the title with and
 * without a known tool, and the details for different numbers of waiting jobs.
 */
#include "app/app_texts.h"

#include <gtest/gtest.h>

namespace quarrix {

TEST(AppTexts, TheQuitQuestionNamesTheJobAndTheWaitingOnes) {
    EXPECT_EQ(AppTexts::quitQuestion(Tool::CompressVideo), "Stop Compress Video and quit?");
    EXPECT_EQ(AppTexts::quitQuestion(std::nullopt), "Stop the job and quit?");
    const QString kept = "Files already finished are kept. The one being worked on is stopped, and nothing half-done "
                         "is left behind";
    struct Case {
        int waiting;
        QString expected;
    };
    // No waiting jobs adds only the full stop, one takes "job is" and two take "jobs are".
    const Case cases[] = {
        {0, kept + "."},
        {1, kept + ". The 1 waiting job is cancelled."},
        {2, kept + ". The 2 waiting jobs are cancelled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waiting);
        EXPECT_EQ(AppTexts::quitDetails(c.waiting), c.expected);
    }
}

}  // namespace quarrix
