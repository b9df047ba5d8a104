// What hueview's screen must hold for a palette, worked out from its layout,
// and the palette the display tests use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/screen_oracle.h"

namespace celkit::test {

inline constexpr std::size_t kDumpBytes = 640 * 480 + 768;

// A palette file's 768 bytes in which every entry differs and many bytes
// have bits 7 and 6 set (the colour table must drop them).
std::vector<std::uint8_t> test_palette();

// Page 0 after hueview: box j filled with j at (50 + 30 (j mod 16),
// 30 (j div 16)), 30 x 15, each box followed by its number in colour 255 from
// (box x + 5, box y + 15); rows past 479 are not on the screen.
std::vector<std::uint8_t> expected_grid();

// The colour table as the dump holds it: each palette byte's low six bits.
std::vector<std::uint8_t> expected_table(const std::vector<std::uint8_t>& palette);

// Page 0 of a dump through its own colour table as 8-bit RGB, 3 bytes a pixel.
std::vector<std::uint8_t> dump_rgb(const std::vector<std::uint8_t>& dump);

} // namespace celkit::test
