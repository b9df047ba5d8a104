// The sprite and text forms of the fade and slide drawing modes.
//
// The sprite forms cut the sprite to the screen and touch only the screen
// pixels under its non-zero pixels, column by column; the text forms touch
// the set pixels of the 8 x 16 font, unclipped.  Each applies its mode's
// pixel step (PutPixel_FadeIn, PutPixel_FadeOut, PutPixel_Slide) once per
// touched pixel.
#pragma once

#include <cstdint>

// Fades the screen under the non-zero pixels of the xsize x ysize sprite at
// (x, y); the sprite's values serve only as a mask.
void PutSprite_FadeIn(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff);
void PutSprite_FadeOut(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff);
// Fades the set pixels of the characters of the zero-terminated `str` from (x, y).
void writeText_FadeIn(std::int16_t x, std::int16_t y, const std::uint8_t* str);
void writeText_FadeOut(std::int16_t x, std::int16_t y, const std::uint8_t* str);

// Slides each non-zero pixel of the sprite onto the screen in its own colour
// (read as a signed char, as the original did; only its low 8 bits count).
void PutSprite_Slide(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff);
// Slides the set pixels of `str` in the low 16 bits of `color`.
void writeText_Slide(std::int16_t x, std::int16_t y, const std::uint8_t* str, std::int32_t color);
