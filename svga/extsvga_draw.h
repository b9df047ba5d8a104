// The plain drawing primitives of the library on the 640 x 480 x 256 screen.
//
// Positions and sizes are 16-bit signed; colours are bytes.  Where the
// original handed a `char` colour to the kit it was sign-extended; the kit
// keeps the low 8 bits, so passing the byte is the same.  Only PutSprite
// clips; every other operation expects its pixels on the screen.
#pragma once

#include <cstdint>

// First bank of the active page (5 x page); set only by SetActivePage.
extern std::int16_t OverBank;
// Toggled between 2 and 3 by SwapPagePoint; nothing reads it.
extern std::int16_t PagePoint;

// Draws the non-zero pixels of `buff` (xsize x ysize) at (x, y), cut to the
// screen, column by column.
void PutSprite(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff);
// Outline from (x, y) to (x + xsize, y + ysize), both included.
void Box(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color);
// Fills columns x .. x + xsize - 1 of rows y .. y + ysize - 1.
void BoxFill(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color);
void ClearScreen(std::uint8_t color);
// `number` in decimal with the 8 x 16 font, first cell at (x, y).
void WriteNumber(std::int16_t x, std::int16_t y, std::int16_t number, std::uint8_t color);
// The colour of pixel (x, y) of page 0, read through the window.
std::uint8_t GetPixel(std::int16_t x, std::int16_t y);
void PutPixel_Xor(std::int16_t x, std::int16_t y, std::uint8_t color);
void Line_Xor(
    std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t color);
// XORs the outline of columns x .. x + xsize - 1 and rows y .. y + ysize - 1.
void Box_Xor(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color);
void BoxFill_Xor(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color);
void SetActivePage(std::int16_t page);
void SwapPagePoint();
