// A fresh 640 x 480 x 256 screen for tests that draw: the graphics mode set,
// all video memory 0, page 0 active, and helpers to look at what changed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace celkit::test {

using Pixel = std::pair<int, int>; // (x, y)

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Byte (x, y) of page `page`, straight from video memory.
    static std::uint8_t& at(int x, int y, int page = 0);
    // Every pixel of page `page` that is not 0, row after row.
    static std::vector<Pixel> lit_pixels(int page = 0);
    // Fills the picture of page 0 with a pattern of non-zero bytes.
    static void fill_pattern();
    // The banks selected since SetUp or the last clear_banks, in order.
    static const std::vector<std::int16_t>& banks();
    static void clear_banks();
};

} // namespace celkit::test
