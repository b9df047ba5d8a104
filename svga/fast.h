// Banked block transfers: whole rectangles to and from video memory through
// the 64 KiB window, a row at a time, switching banks only where a row or the
// next row's start passes a bank end.  None of them clips.
//
// What the four rectangle calls share:
// - The rectangle is xsize x ysize pixels with its top left corner at
//   (x, y) of the active page (its first bank is OverBank).  The callers'
//   contract is a rectangle on the screen: 0 <= x, x + xsize <= 640,
//   0 <= y, y + ysize <= 480.
// - 16-bit semantics, as the original library's: the position and sizes are
//   signed 16-bit values; the address of (x, y) is the 32-bit product
//   y * 640 plus x taken as an unsigned 16-bit value, its bank the address
//   >> 16 and its window offset the low 16 bits.  A rectangle off the screen
//   is not refused: its rows land where that address arithmetic puts them,
//   and a bank past video memory shows the kit's scratch area, so no call
//   writes or reads outside memory the kit owns.
// - `buff` holds the pixels row after row, xsize bytes a row, no gap.
// - They touch video memory inside the rectangle (GetImage_Fast only reads
//   it) and the bank selection: each bank is chosen with setBank, so
//   curBank and pc::window() show the last one chosen, which is the bank of
//   the row after the last when the last row crosses or ends in the last
//   640 bytes of a bank.  Nothing else is kept between calls.

#include <cstdint>

// Column at which bank b of a page begins within its row: (65536 * b) mod 640.
extern const std::int16_t sx[5];

// Copies `length` bytes from `src` to `dest`, skipping source bytes of 0
// (a length below 1 copies nothing).
void SpritePut(std::uint8_t* dest, const std::uint8_t* src, std::int16_t length);
// XORs `color` into `length` bytes from `dest` on (a length below 1: none).
void XorPut(std::uint8_t* dest, std::uint8_t color, std::int16_t length);

// Draws the sprite `buff` (xsize x ysize bytes) into the rectangle: every
// pixel but those of value 0, which leave the screen as it was.  A height
// below 1 draws nothing but still selects the bank of (x, y), as the
// original's walk did; a width below 1 does nothing at all.
void PutSprite_Fast(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff);

// Copies `buff` (xsize x ysize bytes) into the rectangle, every byte, 0s
// included.  Sizes below 1 as PutSprite_Fast.
void PutImage_Fast(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff);

// Copies the rectangle's pixels into `buff` (room for xsize x ysize bytes);
// nothing past them is written.  Video memory is not changed.  Sizes below
// 1 as PutSprite_Fast (with a height below 1 `buff` is not touched).
void GetImage_Fast(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t* buff);

// Sets every pixel of the rectangle to `color`.  A width of 0 fills nothing
// but selects the banks its rows pass; a negative width or a height below 1
// fills nothing and selects no bank.
void BoxFill_Fast(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color);
