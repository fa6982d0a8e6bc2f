// The interpreter's own stack: kept from run to run on a thread, never shared by a run within a run, and
// holding no more memory after a deep run than before it.
#include "osa/internal/LargeStack.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace lumarel::osa::internal {
namespace {

constexpr std::size_t stackBytes = std::size_t(256) << 20;

// Touches about `bytes` of the stack below the caller, a frame of 64 KiB at a time; the sum of what it
// wrote, so that nothing is optimised away.
std::size_t touchStack(std::size_t bytes)
{
    constexpr std::size_t frameBytes = 64 * 1024;
    volatile unsigned char frame[frameBytes];
    for (std::size_t i = 0; i < frameBytes; i += 512)
        frame[i] = static_cast<unsigned char>(1 + (bytes >> 16));
    const std::size_t below = bytes > frameBytes ? touchStack(bytes - frameBytes) : 0;
    return below + frame[0];
}

std::size_t residentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE)) : 0;
}

TEST(LargeStack, ADeepRunHoldsNoMemoryAfterItAndTheNextRunHasTheWholeStackAgain)
{
    runOnLargeStack(stackBytes, [] { touchStack(64 * 1024); });
    const std::size_t before = residentBytes();
    ASSERT_GT(before, 0u);
    for (int round = 0; round < 2; ++round) {
        std::size_t sum = 0;
        runOnLargeStack(stackBytes, [&] { sum = touchStack(std::size_t(96) << 20); });
        EXPECT_GT(sum, 0u);
        // 96 MiB were touched: what stays is the stack's top, not the depth the run reached.
        EXPECT_LT(residentBytes(), before + (std::size_t(16) << 20)) << "round " << round;
    }
}

TEST(LargeStack, ARunWithinARunHasAStackOfItsOwn)
{
    bool intact = false;
    std::size_t inner = 0;
    runOnLargeStack(stackBytes, [&] {
        std::array<unsigned char, 4096> mine;
        mine.fill(0x5A);
        runOnLargeStack(stackBytes, [&] { inner = touchStack(std::size_t(8) << 20); });
        intact = true;
        for (const unsigned char c : mine)
            intact = intact && c == 0x5A;
    });
    EXPECT_GT(inner, 0u);
    EXPECT_TRUE(intact);
}

TEST(LargeStack, WhatARunThrowsComesBackAndTheStackServesTheNextRun)
{
    EXPECT_THROW(runOnLargeStack(stackBytes,
                     [] {
                         touchStack(std::size_t(1) << 20);
                         throw std::runtime_error("from the script's stack");
                     }),
        std::runtime_error);
    int value = 0;
    runOnLargeStack(stackBytes, [&] { value = 42; });
    EXPECT_EQ(value, 42);
    // Another size than the kept one runs on a stack made for it.
    runOnLargeStack(std::size_t(8) << 20, [&] { value = int(touchStack(std::size_t(2) << 20) > 0); });
    EXPECT_EQ(value, 1);
}

TEST(LargeStack, EachThreadRunsOnAStackOfItsOwn)
{
    std::array<std::size_t, 4> sums {};
    std::array<std::thread, 4> threads;
    for (std::size_t k = 0; k < threads.size(); ++k) {
        threads[k] = std::thread([&sums, k] {
            for (int round = 0; round < 3; ++round)
                runOnLargeStack(stackBytes, [&] { sums[k] += touchStack(std::size_t(4 + k) << 20); });
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::size_t sum : sums)
        EXPECT_GT(sum, 0u);
}

} // namespace
} // namespace lumarel::osa::internal
