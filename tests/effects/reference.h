// The fade and slide steps as their rules state them, independent of how the
// library computes them: what the effect tests check against.
#pragma once

#include <cstdint>

namespace celkit::test {

// Fade-in by the table: 0 -> 30; shades 0 (but not 0 itself), 1 and 2 drop
// by one (shade 0 into the group below); every other shade drops by three.
inline std::uint8_t fade_in_by_table(std::uint8_t c)
{
    if (c == 0) {
        return 30;
    }
    const int shade = c % 16;
    return static_cast<std::uint8_t>(shade <= 2 ? c - 1 : c - 3);
}

// Fade-out by the table: 0 stays; shades 0 to 12 rise by three; 13 to 15 drop by one.
inline std::uint8_t fade_out_by_table(std::uint8_t c)
{
    if (c == 0) {
        return 0;
    }
    const int shade = c % 16;
    return static_cast<std::uint8_t>(shade <= 12 ? c + 3 : c - 1);
}

// Slide by shades: the colour's group, shade (cs - 1 + gs - 1) / 2 rounded
// toward zero, where a screen shade of 0 counts as 16.
inline std::uint8_t slide_by_shades(std::uint8_t c, std::uint8_t g)
{
    const int cs = c % 16;
    const int gs = g % 16 == 0 ? 16 : g % 16;
    const int h = (cs - 1 + gs - 1) / 2; // C++ division rounds toward zero
    return static_cast<std::uint8_t>(16 * (c / 16) + h);
}

} // namespace celkit::test
