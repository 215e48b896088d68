// The hand-over that lets the GIF engine collect colours and compress frames beside its main work.
#include "convert/media/gif/private/side_stage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quarrix {

TEST(SideStage, WorksThroughEveryItemInOrderOnItsOwnThread) {
    std::vector<int> seen;
    const auto producer = std::this_thread::get_id();
    std::atomic<bool> isElsewhere{true};
    SideStage<int> stage(2, [&](int& item) {
        if (std::this_thread::get_id() == producer) isElsewhere = false;
        seen.push_back(item);
    });
    for (int i = 0; i < 100; ++i) stage.push(i);
    stage.finish();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[size_t(i)], i);
    EXPECT_TRUE(isElsewhere);
}

TEST(SideStage, AFailureReachesTheProducerAndStopsTheWork) {
    std::atomic<int> worked{0};
    SideStage<int> stage(1, [&](int& item) {
        ++worked;
        if (item == 3) throw std::runtime_error("item 3");
    });
    // The failure comes back at a later push or, at the latest, at finish.
    bool isReported = false;
    try {
        for (int i = 0; i < 50; ++i) stage.push(i);
        stage.finish();
    } catch (const std::runtime_error& failure) {
        isReported = std::string(failure.what()) == "item 3";
    }
    EXPECT_TRUE(isReported);
    EXPECT_EQ(worked, 4);  // nothing after the failing item
}

TEST(SideStage, AProducerThatGivesUpLeavesNoThreadWaiting) {
    std::atomic<int> worked{0};
    {
        SideStage<int> stage(1, [&](int&) { ++worked; });
        stage.push(1);
        stage.push(2);
    }  // destroyed without finish: must not hang
    EXPECT_LE(worked, 2);
}

}  // namespace quarrix
