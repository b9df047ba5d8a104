// What the pieces of the keyboard path share inside the platform: the data
// port latch, the BIOS key buffer and the BIOS routine on vector 9.
#pragma once

#include <cstdint>

namespace pc {

// The byte being delivered, as inportb(0x60) shows it.
std::uint8_t keyboard_latch();

// Puts one key (its character, 0 for an extended key, and its scan code)
// into the BIOS key buffer; a full buffer drops the key, as the BIOS does.
void bios_buffer_push(std::uint8_t ascii, std::uint8_t scan);

// The BIOS keyboard routine that owns vector 9 at start: reads port 0x60 and
// translates scan code set 1 (US layout, Shift, Ctrl and Alt, the 0xE0 grey
// keys; no lock states) into the key buffer.
void bios_int9();

} // namespace pc
