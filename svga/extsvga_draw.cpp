// The plain drawing primitives: one kit call per pixel (two for XOR).
#include "svga/extsvga_draw.h"

#include <cstdio>

#include "platform/line_walk.h"
#include "platform/svgakit.h"

std::int16_t OverBank = 0;
std::int16_t PagePoint = 2;

namespace {

// The colour as the original handed it to the kit: a `char` sign-extended
// to 32 bits (the kit keeps the low 8 bits either way).
std::int32_t kit_color(std::uint8_t color)
{
    return static_cast<std::int8_t>(color);
}

// Address of (x, y) within a page as the library forms it: the 32-bit
// product y * 640 plus x as an unsigned 16-bit value.
std::uint32_t screen_address(std::int16_t x, std::int16_t y)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(y) * 640) + static_cast<std::uint16_t>(x);
}

// Calls put(column, row) for columns x .. x + xsize - 1 (outer loop) and rows
// y .. y + ysize - 1 (inner loop): the order of BoxFill and ClearScreen.
template <typename Put>
void fill_columns(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, Put put)
{
    for (int i = x; i < x + xsize; ++i) {
        for (int j = y; j < y + ysize; ++j) {
            put(static_cast<std::int16_t>(i), static_cast<std::int16_t>(j));
        }
    }
}

} // namespace

void PutSprite(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, const std::uint8_t* buff)
{
    const int nx = x < 0 ? -x : 0;
    const int ny = y < 0 ? -y : 0;
    const int right = x + xsize < pc::kScreenWidth ? x + xsize : pc::kScreenWidth;
    const int bottom = y + ysize < pc::kScreenHeight ? y + ysize : pc::kScreenHeight;
    const int sizex = right - (x > 0 ? x : 0);
    const int sizey = bottom - (y > 0 ? y : 0);
    if (sizex <= 0 || sizey <= 0) {
        return;
    }
    for (int i = 0; i < sizex; ++i) {
        for (int j = 0; j < sizey; ++j) {
            const std::uint8_t p = buff[static_cast<std::size_t>(ny + j) * static_cast<std::size_t>(xsize) +
                                        static_cast<std::size_t>(nx + i)];
            if (p != 0) {
                putPixel(static_cast<std::int16_t>(x + nx + i), static_cast<std::int16_t>(y + ny + j), kit_color(p));
            }
        }
    }
}

void Box(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color)
{
    const auto x2 = static_cast<std::int16_t>(x + xsize);
    const auto y2 = static_cast<std::int16_t>(y + ysize);
    const std::int32_t c = kit_color(color);
    line(x, y, x2, y, c);
    line(x, y, x, y2, c);
    line(x, y2, x2, y2, c);
    line(x2, y, x2, y2, c);
}

void BoxFill(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color)
{
    const std::int32_t c = kit_color(color);
    fill_columns(x, y, xsize, ysize, [c](std::int16_t i, std::int16_t j) { putPixel(i, j, c); });
}

void ClearScreen(std::uint8_t color)
{
    BoxFill(0, 0, pc::kScreenWidth, pc::kScreenHeight, color);
}

void WriteNumber(std::int16_t x, std::int16_t y, std::int16_t number, std::uint8_t color)
{
    char k[255];
    std::snprintf(k, sizeof k, "%d", static_cast<int>(number));
    writeText(x, y, k, kit_color(color));
}

std::uint8_t GetPixel(std::int16_t x, std::int16_t y)
{
    const std::uint32_t address = screen_address(x, y);
    setBank(static_cast<std::int16_t>(address >> 16));
    return pc::window()[address & 0xFFFFu];
}

void PutPixel_Xor(std::int16_t x, std::int16_t y, std::uint8_t color)
{
    const auto put_color = static_cast<std::uint8_t>(GetPixel(x, y) ^ color);
    putPixel(x, y, kit_color(put_color));
}

void Line_Xor(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t color)
{
    pc::walk_line(x1, y1, x2, y2, [color](std::int16_t x, std::int16_t y) { PutPixel_Xor(x, y, color); });
}

void Box_Xor(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color)
{
    const auto x2 = static_cast<std::int16_t>(x + xsize - 1);
    const auto y2 = static_cast<std::int16_t>(y + ysize - 1);
    Line_Xor(x, y, x2, y, color);
    Line_Xor(x, y, x, y2, color);
    Line_Xor(x2, y, x2, y2, color);
    Line_Xor(x, y2, x2, y2, color);
}

void BoxFill_Xor(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color)
{
    fill_columns(x, y, xsize, ysize, [color](std::int16_t i, std::int16_t j) { PutPixel_Xor(i, j, color); });
}

void SetActivePage(std::int16_t page)
{
    OverBank = static_cast<std::int16_t>(5 * page);
    setActivePage(page);
}

void SwapPagePoint()
{
    PagePoint = PagePoint == 2 ? 3 : 2;
}
