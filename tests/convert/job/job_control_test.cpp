/*
 * Shows that worker threads held by a pause go free on a resume or a cancel, and that neither a
 * resume nor a new pause undoes the cancel.
 */
#include "convert/job/job_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quarrix {

TEST(JobControl, CancelReleasesPausedWorkersPromptlyAndIsFinal) {
    JobControl control;
    control.waitWhilePausedBlocking();  // not paused: returns at once
    control.pause();
    std::vector<std::thread> workers;
    std::atomic<int> released = 0;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            control.waitWhilePausedBlocking();
            if (control.isCancelled()) ++released;
        });
    // Gives the workers time to reach the blocking call; a late one does no harm, since the count
    // stays 0 until the cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(released, 0);
    control.cancel();
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(released, 3);
    control.resume();
    control.pause();
    EXPECT_TRUE(control.isCancelled());
    control.waitWhilePausedBlocking();  // a stopped job never blocks again
}

TEST(JobControl, ResumeReleasesAWaiter) {
    JobControl control;
    control.pause();
    std::thread worker([&] { control.waitWhilePausedBlocking(); });
    // May run before the worker waits; it then finds no pause and returns.
    control.resume();
    worker.join();
    EXPECT_FALSE(control.isCancelled());
}

}  // namespace quarrix
