// The pixel walk of a text string in the kit's 8 x 16 font, shared by the
// kit's `writeText` and the library's text forms of the drawing modes, so
// that all of them touch exactly the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/svgakit.h"

namespace pc {

// Calls visit(x + column, y + row) for every set bit of the characters of
// the zero-terminated `str`, in the font of getFontVec: per character rows
// 0 to 15 (outer) and columns 0 to 7 (inner), bit 7 of a row's byte being
// column 0; the next character starts 8 pixels to the right.  Positions are
// handed on as 16-bit values; there is no wrap and no clipping.
template <typename Visit>
void walk_glyphs(std::int16_t x, std::int16_t y, const std::uint8_t* str, Visit&& visit)
{
    const std::uint8_t* font = getFontVec();
    for (; *str != 0; ++str, x = static_cast<std::int16_t>(x + 8)) {
        const std::uint8_t* shape = font + static_cast<std::size_t>(*str) * 16;
        for (std::int16_t row = 0; row < 16; ++row) {
            for (std::int16_t column = 0; column < 8; ++column) {
                if ((shape[row] & (0x80u >> column)) != 0) {
                    visit(
                        static_cast<std::int16_t>(x + column), static_cast<std::int16_t>(y + row));
                }
            }
        }
    }
}

} // namespace pc
