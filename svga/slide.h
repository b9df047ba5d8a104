// Slide drawing mode: a half-transparent film.  Each touched pixel gets the
// group of 16 of the drawing colour and the shade halfway between the
// drawing colour's shade and the shade on the screen.  The per-pixel shapes
// differ only in which pixels they touch; the banked sprite put works on
// whole rows of video memory.
#pragma once

#include <cstdint>

// The slide step of drawing colour `COLOR` (only its low 8 bits matter) over
// the screen value `screen`, computed as the original did: colour and screen
// value split into group (arithmetic shift by 4) and shade minus one, the
// screen value read as a signed char; a screen shade of 0 counts as 16.  The
// result is the colour's group with shade (cs - 1 + gs - 1) / 2, rounded
// toward zero.
constexpr std::uint8_t slide_step(std::int16_t COLOR, std::uint8_t screen)
{
    const std::int16_t color_X = static_cast<std::int16_t>(COLOR >> 4);
    const std::int16_t color_Y = static_cast<std::int16_t>(COLOR - 16 * color_X - 1);
    const std::int16_t Ground = static_cast<std::int8_t>(screen);
    const std::int16_t Ground_Color_X = static_cast<std::int16_t>(Ground >> 4);
    const std::int16_t Ground_Color_Y = static_cast<std::int16_t>(Ground - 16 * Ground_Color_X - 1);
    const std::int16_t sum
        = static_cast<std::int16_t>(Ground_Color_Y == -1 ? color_Y + 15 : Ground_Color_Y + color_Y);
    return static_cast<std::uint8_t>(16 * color_X + sum / 2);
}

// One step at pixel (x, y) with colour COLOR.
void PutPixel_Slide(std::int16_t x, std::int16_t y, std::int16_t COLOR);
// One step at every pixel of columns x .. x + xsize - 1, rows y .. y + ysize - 1,
// column by column; a width or height of 0 or less touches nothing.
void BoxFill_Slide(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::int16_t COLOR);
// One step at every point of the midpoint line from (x1, y1) to (x2, y2), both ends.
void Line_Slide(
    std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t color);
// The outline of columns x .. x + xsize - 1 and rows y .. y + ysize - 1 as
// four lines (top, left, right, bottom); each corner gets the step twice.
void Box_Slide(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::int16_t color);

// For k in 0 .. length - 1 where src[k] is not 0: dest[k] becomes the slide
// step of colour src[k] over dest[k].  A 0 in src leaves dest[k] alone;
// length 0 or less touches nothing.  Works on any memory.
void Sprite_SlidePut(std::uint8_t* dest, const std::uint8_t* src, std::int16_t length);

// Slides the xsize x ysize sprite `buff` onto page 0 at (x, y), a row at a
// time through the video window (non-zero pixels are the colours, 0 is
// transparent); sprite row r lands at linear position (y + r) * 640 + x.
// The active page is not added.  A sprite not wholly on the screen is cut
// to it; xsize or ysize below 1 draws nothing.
void PutSprite_Slide_Fast(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff);
