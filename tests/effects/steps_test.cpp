// The fade and slide steps against their definitions: the fade table by
// shade, the slide step by the mean of shades, for every input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "svga/pfade.h"
#include "svga/slide.h"
#include "tests/effects/reference.h"

namespace celkit::test {
namespace {

TEST(FadeStep, EveryIndexFollowsTheTableInBothDirections)
{
    for (int c = 0; c < 256; ++c) {
        const auto v = static_cast<std::uint8_t>(c);
        EXPECT_EQ(fade_in_step(v), fade_in_by_table(v)) << "fade in of " << c;
        EXPECT_EQ(fade_out_step(v), fade_out_by_table(v)) << "fade out of " << c;
    }
}

TEST(FadeStep, RepeatedStepsWalkTheShades)
{
    struct Walk {
        std::uint8_t (*step)(std::uint8_t);
        std::vector<int> values; // start, then the value after each step
    };
    const Walk walks[] = {
        {fade_out_step, {0x2C, 0x2F, 0x2E, 0x2D, 0x2C, 0x2F}}, // the top shades cycle
        {fade_out_step, {0x00, 0x00}}, // 0 never fades out
        {fade_out_step, {0x80, 0x83, 0x86, 0x89, 0x8C, 0x8F}},
        {fade_in_step, {0x17, 0x14, 0x11, 0x10, 0x0F, 0x0C}}, // down into the group below
        {fade_in_step, {0x12, 0x11, 0x10, 0x0F}},
        {fade_in_step, {0x80, 0x7F}}, // 128 read as -128 still gives 127
        {fade_in_step, {0x00, 30, 27}}, // 0 fades in to 30
        {fade_in_step, {0x01, 0x00, 30}},
    };
    for (const Walk& w : walks) {
        auto v = static_cast<std::uint8_t>(w.values[0]);
        for (std::size_t i = 1; i < w.values.size(); ++i) {
            v = w.step(v);
            EXPECT_EQ(v, w.values[i]) << "from " << w.values[0] << ", step " << i;
        }
    }
}

TEST(SlideStep, EveryPairIsTheMeanOfShadesInTheColoursGroup)
{
    for (int c = 0; c < 256; ++c) {
        for (int g = 0; g < 256; ++g) {
            const auto screen = static_cast<std::uint8_t>(g);
            const std::uint8_t want = slide_by_shades(static_cast<std::uint8_t>(c), screen);
            ASSERT_EQ(slide_step(static_cast<std::int16_t>(c), screen), want) << c << " over " << g;
            // Only the colour's low 8 bits count, however it is widened.
            ASSERT_EQ(slide_step(static_cast<std::int8_t>(c), screen), want) << c << " over " << g;
            ASSERT_EQ(slide_step(static_cast<std::int16_t>(c + 0x7F00), screen), want)
                << c << " over " << g;
        }
    }
}

TEST(SlideStep, WorkedExamples)
{
    struct Case {
        int colour, screen, result;
    };
    const Case cases[] = {
        {0x25, 0x3A, 0x26},
        {0x20, 0x30, 0x27},
        {0x21, 0x31, 0x20},
        {0x2F, 0x1F, 0x2E},
        {0x2F, 0x10, 0x2E},
        {0x2F, 0x11, 0x27},
        {0x00, 0x31, 0x00},
        {0x00, 0x30, 0x07},
        {0xF5, 0x83, 0xF3},
        {0x8F, 0xFF, 0x8E},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(
            slide_step(static_cast<std::int16_t>(k.colour), static_cast<std::uint8_t>(k.screen)),
            k.result)
            << std::hex << k.colour << " over " << k.screen;
    }
}

// Every (colour, screen) pair, once in long runs (all of it through the
// 16-byte path) and once in runs of every length from 1 to 47 at shifting
// alignments (the byte tail and the mixed ends); a colour of 0 leaves the
// byte alone.
TEST(SpriteSlidePut, EveryPairInLongRunsAndInShortRunsOfEveryAlignment)
{
    constexpr std::size_t kPairs = 65536;
    std::vector<std::uint8_t> src(kPairs);
    std::vector<std::uint8_t> screen(kPairs);
    std::vector<std::uint8_t> want(kPairs);
    for (std::size_t k = 0; k < kPairs; ++k) {
        // Colours change fast along the run so every vector lane meets all of them.
        src[k] = static_cast<std::uint8_t>(k * 37 + (k >> 8));
        screen[k] = static_cast<std::uint8_t>(k >> 8);
        want[k] = src[k] == 0 ? screen[k] : slide_by_shades(src[k], screen[k]);
    }
    const auto next_long = [](std::int16_t) { return std::int16_t {4096}; };
    const auto next_short = [](std::int16_t n) { return static_cast<std::int16_t>(n % 47 + 1); };
    const auto run_all = [&](auto next_length) {
        std::vector<std::uint8_t> dest = screen;
        std::size_t at = 0;
        for (std::int16_t length = next_length(0); at < kPairs; length = next_length(length)) {
            const auto n = static_cast<std::int16_t>(
                std::min<std::size_t>(static_cast<std::size_t>(length), kPairs - at));
            Sprite_SlidePut(dest.data() + at, src.data() + at, n);
            at += static_cast<std::size_t>(n);
        }
        return dest;
    };
    for (const std::vector<std::uint8_t>& dest : {run_all(next_long), run_all(next_short)}) {
        for (std::size_t k = 0; k < kPairs; ++k) {
            ASSERT_EQ(dest[k], want[k]) << "colour " << int {src[k]} << " over " << int {screen[k]};
        }
    }
}

TEST(SpriteSlidePut, TouchesOnlyItsLength)
{
    std::vector<std::uint8_t> src(64, 0x25);
    std::vector<std::uint8_t> dest(64, 0x3A);
    Sprite_SlidePut(dest.data() + 3, src.data(), 33);
    for (std::size_t k = 0; k < dest.size(); ++k) {
        EXPECT_EQ(dest[k], (k >= 3 && k < 36) ? 0x26 : 0x3A) << "byte " << k;
    }
    Sprite_SlidePut(dest.data(), src.data(), 0);
    EXPECT_EQ(dest[0], 0x3A);
}

} // namespace
} // namespace celkit::test
