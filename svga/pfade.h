// Fade drawing mode: each touched pixel's colour index is replaced by a
// neighbouring shade of its own group of 16 (fade-in moves down, fade-out
// moves up).  The colour already on the screen is all that counts; the
// shapes differ only in which pixels they touch.  Nothing is clipped.
#pragma once

#include <cstdint>

// The fade-in step of one screen value, computed as the original did: the
// value read as a signed char, split into group (arithmetic shift by 4) and
// shade minus one.  Colour 0 becomes 30; a shade-0 index becomes the top
// shade of the group below (128 becomes 127); shades 1 and 2 drop by 1,
// every other shade by 3.
constexpr std::uint8_t fade_in_step(std::uint8_t screen)
{
    const std::int16_t color = static_cast<std::int8_t>(screen);
    std::int16_t Ground_Color_X = static_cast<std::int16_t>(color >> 4);
    std::int16_t Ground_Color_Y = static_cast<std::int16_t>(color - 16 * Ground_Color_X - 1);
    if (color == 0) {
        Ground_Color_X = 1;
        Ground_Color_Y = 14;
    } else if (Ground_Color_Y - 2 >= 0) {
        Ground_Color_Y = static_cast<std::int16_t>(Ground_Color_Y - 2);
    }
    return static_cast<std::uint8_t>(16 * Ground_Color_X + Ground_Color_Y);
}

// The fade-out step of one screen value, in the same terms: colour 0 stays
// 0, shades 13 to 15 drop by 1, every other shade rises by 3; the group
// never changes.
constexpr std::uint8_t fade_out_step(std::uint8_t screen)
{
    const std::int16_t color = static_cast<std::int8_t>(screen);
    const std::int16_t Ground_Color_X = static_cast<std::int16_t>(color >> 4);
    std::int16_t Ground_Color_Y = static_cast<std::int16_t>(color - 16 * Ground_Color_X - 1);
    if (color == 0) {
        Ground_Color_Y = 0;
    } else if (Ground_Color_Y + 4 <= 15) {
        Ground_Color_Y = static_cast<std::int16_t>(Ground_Color_Y + 4);
    }
    return static_cast<std::uint8_t>(16 * Ground_Color_X + Ground_Color_Y);
}

// One step at pixel (x, y).
void PutPixel_FadeIn(std::int16_t x, std::int16_t y);
void PutPixel_FadeOut(std::int16_t x, std::int16_t y);
// One step at every pixel of columns x .. x + xsize - 1, rows y .. y + ysize - 1,
// column by column; a width or height of 0 or less touches nothing.
void BoxFill_FadeIn(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize);
void BoxFill_FadeOut(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize);
// One step at every point of the midpoint line from (x1, y1) to (x2, y2), both ends.
void Line_FadeIn(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void Line_FadeOut(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// The outline of columns x .. x + xsize and rows y .. y + ysize as four lines
// (top, left, right, bottom); each corner gets the step twice.
void Box_FadeIn(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize);
void Box_FadeOut(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize);
