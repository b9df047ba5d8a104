// The plain drawing primitives: one kit call per pixel (two for XOR).
#include "svga/extsvga_draw.h"

#include <cstdio>

#include "platform/line_walk.h"
#include "platform/svgakit.h"
#include "svga/bank_walk.h"
#include "svga/pixel_walk.h"

// The banked transfers add this to each bank they select; GetPixel below does not, so the active
// page has no effect on what it reads.
std::int16_t OverBank = 0;
std::int16_t PagePoint = 2;

namespace {

// The colour as the original handed it to the kit: a `char` sign-extended
// to 32 bits (the kit keeps the low 8 bits either way).
std::int32_t kit_color(std::uint8_t color)
{
    // Colour 0xF0 becomes -16, whose low 8 bits are still 0xF0.
    return static_cast<std::int8_t>(color);
}

} // namespace

void PutSprite(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff)
{
    celkit::walk::sprite(
        x, y, xsize, ysize, buff, [](std::int16_t column, std::int16_t row, std::uint8_t p) {
            pc::put_pixel(column, row, kit_color(p));
        });
}

void Box(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color)
{
    // The far edges lie one past the size: x = 10 with xsize = 5 gives columns 10 to 15, where
    // BoxFill stops at 14.
    const auto x2 = static_cast<std::int16_t>(x + xsize);
    const auto y2 = static_cast<std::int16_t>(y + ysize);
    const std::int32_t c = kit_color(color);
    line(x, y, x2, y, c);
    line(x, y, x, y2, c);
    line(x, y2, x2, y2, c);
    line(x2, y, x2, y2, c);
}

void BoxFill(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color)
{
    const std::int32_t c = kit_color(color);
    celkit::walk::box_fill(
        x, y, xsize, ysize, [c](std::int16_t i, std::int16_t j) { pc::put_pixel(i, j, c); });
}

void ClearScreen(std::uint8_t color)
{
    // This costs 640 x 480 = 307200 separate put_pixel calls.
    BoxFill(0, 0, pc::kScreenWidth, pc::kScreenHeight, color);
}

void WriteNumber(std::int16_t x, std::int16_t y, std::int16_t number, std::uint8_t color)
{
    char k[255];
    // The longest 16-bit value, -32768, needs seven bytes with its terminating zero, so the text
    // is not cut.
    std::snprintf(k, sizeof k, "%d", static_cast<int>(number));
    writeText(x, y, k, kit_color(color));
}

std::uint8_t GetPixel(std::int16_t x, std::int16_t y)
{
    const std::uint32_t address = celkit::banked::screen_address(x, y);
    // The bank has to be selected before the window is read, and it stays selected on return.
    // Pixel (100, 200) has address 200 * 640 + 100 = 128100, which is bank 1 and offset 62564.
    setBank(static_cast<std::int16_t>(address >> 16));
    return pc::window()[static_cast<std::uint16_t>(address)];
}

void PutPixel_Xor(std::int16_t x, std::int16_t y, std::uint8_t color)
{
    // Repeating the call undoes it: 0x35 with colour 0x0F gives 0x3A, and 0x3A with 0x0F gives
    // 0x35 again.
    const auto put_color = static_cast<std::uint8_t>(GetPixel(x, y) ^ color);
    pc::put_pixel(x, y, kit_color(put_color));
}

void Line_Xor(
    std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t color)
{
    pc::walk_line(
        x1, y1, x2, y2, [color](std::int16_t x, std::int16_t y) { PutPixel_Xor(x, y, color); });
}

void Box_Xor(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color)
{
    // Top, left, right, bottom: each corner is XORed twice and keeps its colour.
    celkit::walk::outline(x, y, static_cast<std::int16_t>(x + xsize - 1),
        static_cast<std::int16_t>(y + ysize - 1),
        [color](std::int16_t px, std::int16_t py) { PutPixel_Xor(px, py, color); });
}

void BoxFill_Xor(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color)
{
    celkit::walk::box_fill(
        x, y, xsize, ysize, [color](std::int16_t i, std::int16_t j) { PutPixel_Xor(i, j, color); });
}

void SetActivePage(std::int16_t page)
{
    // A page of 307200 bytes takes five 65536-byte banks, so page 1 starts at bank 5. The banked
    // transfers go by OverBank, so it must change together with the kit's page.
    OverBank = static_cast<std::int16_t>(5 * page);
    setActivePage(page);
}

void SwapPagePoint()
{
    // Any value other than 2 becomes 2.
    PagePoint = PagePoint == 2 ? 3 : 2;
}
