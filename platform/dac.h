// The colour table (DAC) of the emulated display adapter: 256 entries of
// 6-bit red, green, blue.
//
// Loaded through the ports: outportb(0x3C8, n) selects entry n; each write
// to 0x3C9 loads the next component (red, green, blue, then the next entry).
// Bits 7 and 6 of every value are ignored.  The table may be read from any
// thread (the window reads it to show the screen).
#pragma once

#include <cstdint>

namespace pc {

inline constexpr int kDacEntries = 256;
inline constexpr int kDacBytes = 768;

// The video BIOS service "set a block of DAC registers": loads `count`
// entries from `first` on, 3 bytes each from `table`.
void dac_set_block(int first, int count, const std::uint8_t* table);
// Loads the colour table that the video BIOS loads when it sets a 256-colour
// mode: the 16 colours of the 16-colour modes, 16 greys from black to white,
// then 9 rings of 24 hues (high, medium and low intensity, each at high,
// medium and low saturation, every ring from blue through magenta, red,
// yellow, green and cyan back towards blue), and 8 entries of black.
void dac_load_bios_default();
// Copies the whole table (6-bit values, entry 0 first) into `out`.
void dac_snapshot(std::uint8_t out[kDacBytes]);
// One entry's 6-bit value widened to 8 bits: (v << 2) | (v >> 4).
constexpr std::uint8_t dac_to_8bit(std::uint8_t v6)
{
    return static_cast<std::uint8_t>((v6 << 2) | (v6 >> 4));
}

} // namespace pc
