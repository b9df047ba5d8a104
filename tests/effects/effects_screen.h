// Screen checks shared by the effect tests: draw on a known screen, then
// compare every byte of video memory with what the drawing should have made.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/screen_fixture.h"

namespace celkit::test {

// What a pixel of page 0 should hold after the drawing, given its place and
// its value before.
using Want = std::function<std::uint8_t(int x, int y, std::uint8_t before)>;
// A fade or slide step of one screen value.
using Step = std::function<std::uint8_t(std::uint8_t)>;

class EffectTest : public ScreenTest {
protected:
    // Page 0 filled with every index: (x * 3 + y * 5) mod 256.
    static void fill_all_indices();
    // Runs `draw` and checks page 0 byte by byte against `want`, and that no
    // byte of video memory beyond page 0's picture changed.
    static ::testing::AssertionResult draws(const std::function<void()>& draw, const Want& want);
};

// `step` applied n times to `value`.
std::uint8_t repeat(const Step& step, std::uint8_t value, int n);

} // namespace celkit::test
