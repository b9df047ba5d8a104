// Banked block transfers: whole rectangles to and from video memory through
// the 64 KiB window, a row at a time, switching banks only where a row or the
// next row's start passes a bank end.  None of them clips.
#pragma once

#include <cstdint>

// Column at which bank b of a page begins within its row: (65536 * b) mod 640.
extern const std::int16_t sx[5];

// Copies `length` bytes from `src` to `dest`, skipping source bytes of 0.
void SpritePut(std::uint8_t* dest, const std::uint8_t* src, std::int16_t length);
// XORs `color` into `length` bytes from `dest` on.
void XorPut(std::uint8_t* dest, std::uint8_t color, std::int16_t length);

void PutSprite_Fast(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff);
void PutImage_Fast(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff);
void GetImage_Fast(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t* buff);
void BoxFill_Fast(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color);
