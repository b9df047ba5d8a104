// The kit's line and text drawing, both written through putPixel.
#include "platform/line_walk.h"
#include "platform/svgakit.h"

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int32_t color)
{
    pc::walk_line(
        x1, y1, x2, y2, [color](std::int16_t x, std::int16_t y) { putPixel(x, y, color); });
}

void writeText(std::int16_t x, std::int16_t y, const char* str, std::int32_t color)
{
    const std::uint8_t* font = getFontVec();
    for (int cell = 0; str[cell] != '\0'; ++cell) {
        const std::uint8_t* shape = font + static_cast<std::uint8_t>(str[cell]) * 16;
        const int left = x + cell * 8;
        for (int row = 0; row < 16; ++row) {
            for (int column = 0; column < 8; ++column) {
                if ((shape[row] & (0x80 >> column)) != 0) {
                    putPixel(static_cast<std::int16_t>(left + column),
                        static_cast<std::int16_t>(y + row), color);
                }
            }
        }
    }
}
