/*
 * Pairs a walk over a sprite's non-zero pixels or a string's set font pixels with one fade or
 * slide step per visited pixel, so clipping and order come from the walk and the change to the
 * screen from the step.
 */
#include "svga/extsvga_effects.h"

#include "platform/glyph_walk.h"
#include "svga/pfade.h"
#include "svga/pixel_walk.h"
#include "svga/slide.h"

namespace walk = celkit::walk;

void PutSprite_FadeIn(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff)
{
    walk::sprite(x, y, xsize, ysize, buff,
        [](std::int16_t X, std::int16_t Y, std::uint8_t) { PutPixel_FadeIn(X, Y); });
}

void PutSprite_FadeOut(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff)
{
    walk::sprite(x, y, xsize, ysize, buff,
        [](std::int16_t X, std::int16_t Y, std::uint8_t) { PutPixel_FadeOut(X, Y); });
}

void writeText_FadeIn(std::int16_t x, std::int16_t y, const std::uint8_t* str)
{
    pc::walk_glyphs(x, y, str, PutPixel_FadeIn);
}

void writeText_FadeOut(std::int16_t x, std::int16_t y, const std::uint8_t* str)
{
    pc::walk_glyphs(x, y, str, PutPixel_FadeOut);
}

void PutSprite_Slide(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff)
{
    walk::sprite(x, y, xsize, ysize, buff, [](std::int16_t X, std::int16_t Y, std::uint8_t p) {
        // Byte 0xF0 is passed on as -16, its low 8 bits unchanged.
        PutPixel_Slide(X, Y, static_cast<std::int8_t>(p));
    });
}

void writeText_Slide(std::int16_t x, std::int16_t y, const std::uint8_t* str, std::int32_t color)
{
    // Converted once for the whole string: 0x1002A is passed on as 0x2A, and 0xFFFF as -1.
    const auto COLOR = static_cast<std::int16_t>(color & 0xFFFF);
    pc::walk_glyphs(
        x, y, str, [COLOR](std::int16_t X, std::int16_t Y) { PutPixel_Slide(X, Y, COLOR); });
}
