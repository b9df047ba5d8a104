// The colour table through its ports and the block service.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/dac.h"
#include "platform/runtime.h"
#include "platform/svgakit.h"

namespace celkit::test {
namespace {

std::vector<std::uint8_t> table()
{
    std::vector<std::uint8_t> t(pc::kDacBytes);
    pc::dac_snapshot(t.data());
    return t;
}

TEST(Dac, PortsLoadComponentsInTurnAndDropBits7And6)
{
    outportb(0x3C8, 5);
    for (std::uint8_t v : {0xFF, 0xC1, 0x40, 0x3F}) {
        outportb(0x3C9, v);
    }
    const auto t = table();
    EXPECT_EQ(t[15], 63); // entry 5 red
    EXPECT_EQ(t[16], 1);
    EXPECT_EQ(t[17], 0);
    EXPECT_EQ(t[18], 63); // after blue the entry steps on: entry 6 red
    // Selecting an entry restarts at its red; entry 255 steps on to entry 0.
    outportb(0x3C8, 255);
    for (std::uint8_t v : {1, 2, 3, 4, 5}) {
        outportb(0x3C9, v);
    }
    outportb(0x3C8, 255);
    outportb(0x3C9, 9);
    const auto u = table();
    EXPECT_EQ(
        std::vector<std::uint8_t>(u.end() - 3, u.end()), (std::vector<std::uint8_t> {9, 2, 3}));
    EXPECT_EQ(u[0], 4);
    EXPECT_EQ(u[1], 5);
}

TEST(Dac, BlockServiceLoadsCountEntriesFromFirst)
{
    std::vector<std::uint8_t> zeros(pc::kDacBytes, 0);
    pc::dac_set_block(0, 256, zeros.data());
    const std::uint8_t block[6] = {10, 20, 30, 0xFF, 0x80, 0x7F};
    pc::dac_set_block(100, 2, block);
    const auto t = table();
    EXPECT_EQ(std::vector<std::uint8_t>(t.begin() + 300, t.begin() + 306),
        (std::vector<std::uint8_t> {10, 20, 30, 63, 0, 63}));
    EXPECT_EQ(t[299], 0);
    EXPECT_EQ(t[306], 0);
    EXPECT_EQ(pc::dac_to_8bit(63), 255);
    EXPECT_EQ(pc::dac_to_8bit(32), 130);
    EXPECT_EQ(pc::dac_to_8bit(0), 0);
}

// The display reads the table on its own thread while the program loads it.
TEST(Dac, ReadableFromAnotherThreadWhileLoading)
{
    std::atomic<bool> done {false};
    std::atomic<int> bad {0};
    std::thread reader([&] {
        std::uint8_t out[pc::kDacBytes];
        while (!done.load()) {
            pc::dac_snapshot(out);
            for (std::uint8_t v : out) {
                bad += v > 63 ? 1 : 0;
            }
        }
    });
    for (int round = 0; round < 200; ++round) {
        outportb(0x3C8, 0);
        for (int i = 0; i < pc::kDacBytes; ++i) {
            outportb(0x3C9, static_cast<std::uint8_t>(round + i));
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

// Setting the mode loads the video BIOS's colour table, whatever the table
// held: entries of each part of it, written out as the BIOS's table has them.
TEST(Dac, ModeSetLoadsTheBiosTable)
{
    std::vector<std::uint8_t> junk(pc::kDacBytes, 0x2B);
    pc::dac_set_block(0, pc::kDacEntries, junk.data());
    initSuperVGA();
    ASSERT_EQ(setSuperVGAMode(kMode640x480x256), 1);
    const auto t = table();
    restoreMode();
    struct Entry {
        int index;
        std::uint8_t r, g, b;
    };
    const Entry known[] = {
        {0, 0x00, 0x00, 0x00}, {1, 0x00, 0x00, 0x2A}, {6, 0x2A, 0x15, 0x00}, {7, 0x2A, 0x2A, 0x2A},
        {8, 0x15, 0x15, 0x15}, {14, 0x3F, 0x3F, 0x15}, {15, 0x3F, 0x3F, 0x3F}, // the 16 colours
        {16, 0x00, 0x00, 0x00}, {17, 0x05, 0x05, 0x05}, {23, 0x18, 0x18, 0x18},
        {31, 0x3F, 0x3F, 0x3F}, // the greys
        {32, 0x00, 0x00, 0x3F}, {33, 0x10, 0x00, 0x3F}, {36, 0x3F, 0x00, 0x3F},
        {39, 0x3F, 0x00, 0x10}, {40, 0x3F, 0x00, 0x00}, {43, 0x3F, 0x2F, 0x00},
        {44, 0x3F, 0x3F, 0x00}, {46, 0x1F, 0x3F, 0x00}, {48, 0x00, 0x3F, 0x00},
        {51, 0x00, 0x3F, 0x2F}, {52, 0x00, 0x3F, 0x3F}, {55, 0x00, 0x10, 0x3F}, // the first ring
        {56, 0x1F, 0x1F, 0x3F}, {57, 0x27, 0x1F, 0x3F}, {80, 0x2D, 0x2D, 0x3F},
        {92, 0x3F, 0x3F, 0x2D}, {104, 0x00, 0x00, 0x1C}, {114, 0x1C, 0x0E, 0x00},
        {128, 0x0E, 0x0E, 0x1C}, {152, 0x14, 0x14, 0x1C}, {176, 0x00, 0x00, 0x10},
        {200, 0x08, 0x08, 0x10}, {224, 0x0B, 0x0B, 0x10}, {247, 0x0B, 0x0C, 0x10}, // the others
        {248, 0x00, 0x00, 0x00}, {255, 0x00, 0x00, 0x00}, // black at the end
    };
    for (const Entry& e : known) {
        const auto at = t.begin() + e.index * 3;
        EXPECT_EQ(
            std::vector<std::uint8_t>(at, at + 3), (std::vector<std::uint8_t> {e.r, e.g, e.b}))
            << "entry " << e.index;
    }
}

} // namespace
} // namespace celkit::test
