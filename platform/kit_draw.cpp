// The kit's line and text drawing, both written through putPixel.
#include "platform/glyph_walk.h"
#include "platform/line_walk.h"
#include "platform/svgakit.h"

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int32_t color)
{
    // A line from (0, 0) to (3, 1) plots (0, 0), (1, 0), (2, 1), (3, 1).
    pc::walk_line(
        x1, y1, x2, y2, [color](std::int16_t x, std::int16_t y) { pc::put_pixel(x, y, color); });
}

void writeText(std::int16_t x, std::int16_t y, const char* str, std::int32_t color)
{
    // Where char is signed, the cast hands codes above 127 on as 128 to 255, not as negatives.
    pc::walk_glyphs(x, y, reinterpret_cast<const std::uint8_t*>(str),
        [color](std::int16_t column, std::int16_t row) { pc::put_pixel(column, row, color); });
}
