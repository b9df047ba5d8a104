// The pixel walks of the per-pixel drawing modes (fade in, fade out, slide).
//
// Every shape of such a mode (pixel, rectangle, line, outline, sprite, text)
// is one of these walks handed the mode's step: a walk only decides which
// pixels are visited and in which order, the step decides what becomes of
// each visited pixel.  A pixel visited twice gets the step twice.  The line
// and the text are the kit's own walks (pc::walk_line, pc::walk_glyphs), so
// a faded or slid line or string covers the pixels of a drawn or XORed one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/line_walk.h"
#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"

namespace celkit::walk {

// The pixel step of every per-pixel mode: reads (x, y) through GetPixel and
// writes step(value) back through the kit's putPixel.  The original handed
// the new colour to the kit as a sign-extended char; the kit keeps its low
// 8 bits.
template <class Step> inline void step_pixel(std::int16_t x, std::int16_t y, const Step& step)
{
    const std::uint8_t value = step(GetPixel(x, y));
    pc::put_pixel(x, y, static_cast<std::int32_t>(static_cast<std::int8_t>(value)));
}

// Visits columns x .. x + xsize - 1 (outer) and rows y .. y + ysize - 1
// (inner).  A width or height of 0 or less visits nothing.
template <class Visit>
void box_fill(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, const Visit& visit)
{
    for (std::int16_t i = 0; i < xsize; ++i) {
        for (std::int16_t j = 0; j < ysize; ++j) {
            visit(static_cast<std::int16_t>(x + i), static_cast<std::int16_t>(y + j));
        }
    }
}

// The outline with corners (x, y) and (x2, y2): four lines in the order
// top, left, right, bottom.  Each corner lies on two lines and is visited
// twice; with x == x2 (or y == y2) the two end pixels are visited three times.
template <class Visit>
void outline(std::int16_t x, std::int16_t y, std::int16_t x2, std::int16_t y2, const Visit& visit)
{
    pc::walk_line(x, y, x2, y, visit);
    pc::walk_line(x, y, x, y2, visit);
    pc::walk_line(x2, y, x2, y2, visit);
    pc::walk_line(x, y2, x2, y2, visit);
}

// The part of a rectangle that lies on the screen.
struct ScreenClip {
    std::int16_t nx = 0; // sprite columns skipped at the left
    std::int16_t ny = 0; // sprite rows skipped at the top
    std::int16_t sizex = 0; // visited width (0 or less: nothing)
    std::int16_t sizey = 0; // visited height (0 or less: nothing)

    bool empty() const { return sizex <= 0 || sizey <= 0; }
};

// Cuts the rectangle (x, y, xsize, ysize) to the 640 x 480 screen.  The
// sums are taken in 32 bits, so a rectangle reaching past 32767 is still cut
// where it meets the screen instead of wrapping.
inline ScreenClip clip_to_screen(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize)
{
    const std::int32_t left = x < 0 ? 0 : x;
    const std::int32_t top = y < 0 ? 0 : y;
    const std::int32_t right = std::min<std::int32_t>(std::int32_t {x} + xsize, pc::kScreenWidth);
    const std::int32_t bottom = std::min<std::int32_t>(std::int32_t {y} + ysize, pc::kScreenHeight);
    ScreenClip clip;
    clip.nx = static_cast<std::int16_t>(left - x);
    clip.ny = static_cast<std::int16_t>(top - y);
    clip.sizex = static_cast<std::int16_t>(std::max<std::int32_t>(right - left, 0));
    clip.sizey = static_cast<std::int16_t>(std::max<std::int32_t>(bottom - top, 0));
    return clip;
}

// Visits the screen pixels under the non-zero pixels of the xsize x ysize
// sprite `buff` placed at (x, y), cut to the screen, column by column and
// top to bottom within a column: visit(X, Y, pixel).  Pixels of value 0
// are not visited.  Only pixels inside the sprite are read.
template <class Visit>
void sprite(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff, const Visit& visit)
{
    const ScreenClip clip = clip_to_screen(x, y, xsize, ysize);
    if (clip.empty()) {
        return;
    }
    const auto stride = static_cast<std::size_t>(xsize);
    for (std::int16_t i = 0; i < clip.sizex; ++i) {
        const std::int16_t column = static_cast<std::int16_t>(clip.nx + i);
        for (std::int16_t j = 0; j < clip.sizey; ++j) {
            const std::int16_t row = static_cast<std::int16_t>(clip.ny + j);
            const std::uint8_t p
                = buff[static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(column)];
            if (p != 0) {
                visit(static_cast<std::int16_t>(x + column), static_cast<std::int16_t>(y + row), p);
            }
        }
    }
}

} // namespace celkit::walk
