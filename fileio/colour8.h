// One 8-bit red, green, blue colour, as PNG and GIF palettes hold it.
#pragma once

#include <array>
#include <cstdint>

using Colour8 = std::array<std::uint8_t, 3>;
