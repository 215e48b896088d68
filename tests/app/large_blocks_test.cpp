// The program's operator new and delete (app/large_blocks.cpp), linked into this test alone so
// they replace the standard ones here as they do in the program.
#include "platform/memory/huge_page_mapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using quarrix::memory::LargeBlocksInHugePages;

// Sanitizer builds compile the program's operator new out and keep the sanitizer's own (the same
// test as app/large_blocks.cpp): there is nothing of ours to test.
class LargeBlocks : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "a sanitizer build keeps the sanitizer's operator new";
#endif
    }
};

bool isOnHugePageBoundary(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) % quarrix::memory::hugePageSize == 0;
}

std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

TEST_F(LargeBlocks, BlocksOfEverySizeKeepTheirContentsAcrossThreads) {
    // Sizes around the huge-page boundary, where the two ways of allocating meet; every block is
    // filled with its own pattern and checked after all the others were made and freed.
    const std::size_t sizes[] = {1, 4096, (std::size_t{2} << 20) - 1, std::size_t{2} << 20,
                                 (std::size_t{2} << 20) + 1, std::size_t{9} << 20};
    const LargeBlocksInHugePages wanted;
    auto work = [&](int seed) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::unique_ptr<unsigned char[]>> blocks;
            for (std::size_t size : sizes) {
                blocks.emplace_back(new unsigned char[size]);
                std::memset(blocks.back().get(), static_cast<int>(size + seed) & 0xff, size);
            }
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                const unsigned char expected = static_cast<unsigned char>((sizes[i] + seed) & 0xff);
                ASSERT_EQ(blocks[i][0], expected);
                ASSERT_EQ(blocks[i][sizes[i] - 1], expected);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int seed = 0; seed < 4; ++seed) threads.emplace_back(work, seed);
    for (auto& thread : threads) thread.join();
}

TEST_F(LargeBlocks, GrowingContainersKeepTheirContents) {
    const LargeBlocksInHugePages wanted;
    std::vector<std::uint32_t> values;
    std::string text;
    for (std::uint32_t i = 0; i < (3u << 20); ++i) {
        values.push_back(i);  // moves from malloc blocks into mapped ones and between mapped ones
        if (i % 4 == 0) text += static_cast<char>('a' + i % 26);
    }
    for (std::uint32_t i = 0; i < values.size(); i += 4099) ASSERT_EQ(values[i], i);
    EXPECT_EQ(text.size(), std::size_t{3} << 18);
    EXPECT_EQ(text[25], static_cast<char>('a' + 100 % 26));
}

TEST_F(LargeBlocks, FreedBlocksGoBackToTheSystem) {
    const LargeBlocksInHugePages wanted;
    const std::size_t before = residentBytes();
    for (int round = 0; round < 40; ++round) {
        auto block = std::make_unique<char[]>(std::size_t{64} << 20);  // value-initialised: touched whole
        ASSERT_EQ(block[(std::size_t{64} << 20) - 1], 0);
    }
    // 40 blocks of 64 MB kept would be 2.5 GB; a freed one must not linger.
    EXPECT_LT(residentBytes(), before + (std::size_t{200} << 20));
}

// Only while asked for: a block made outside the scope is malloc's, and is freed as one even
// when the scope has begun meanwhile; one made inside is freed as a mapping after the scope ends.
TEST_F(LargeBlocks, OnlyBlocksMadeWhileWantedAreMapped) {
    const std::size_t size = std::size_t{8} << 20;
    std::unique_ptr<char[]> before(new char[size]);
    EXPECT_FALSE(isOnHugePageBoundary(before.get()));
    std::unique_ptr<char[]> during;
    {
        const LargeBlocksInHugePages wanted;
        during.reset(new char[size]);
        EXPECT_TRUE(isOnHugePageBoundary(during.get()));
        before.reset();
    }
    during[size - 1] = 1;
    during.reset();
    std::unique_ptr<char[]> after(new char[size]);
    EXPECT_FALSE(isOnHugePageBoundary(after.get()));
}

}  // namespace
