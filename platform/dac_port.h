// The colour table's two ports, for the port dispatcher (outportb).
#pragma once

#include <cstdint>

namespace pc {

// Port 0x3C8: the next write to 0x3C9 loads the red of entry `entry`.
void dac_select(std::uint8_t entry);
// Port 0x3C9: loads the next component (red, green, blue, then the next
// entry, 255 stepping on to 0); bits 7 and 6 are dropped.
void dac_write(std::uint8_t value);

} // namespace pc
