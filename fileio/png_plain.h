// png_plain: the quick way through the pictures editors write most: an
// indexed PNG small enough to hold whole, holding IHDR, PLTE, tRNS, IDAT and
// IEND only, inflated in one go with zlib.  Anything else is left to libpng
// (pngio), which also words every refusal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileio/pngio.h"

// The most bytes a file may have to be read the quick way.
inline constexpr std::size_t kPlainPngMaxBytes = 64 * 1024;

// Decodes the PNG of `size` bytes at `data` into `picture` (as
// read_indexed_png would) when it is plain: no interlace, every chunk one
// of the five above in its place, every check sum right, one zlib stream
// that ends with the last row, every filter known, its whole image within
// the stream's window, at most `limit` pixels.  False, with `picture`
// undefined, for anything else, damage included: libpng must then read it.
bool decode_plain_png(
    const std::uint8_t* data, std::size_t size, PngLimit limit, PngPicture& picture);
