// pngio: PNG pictures to and from memory through libpng: indexed pictures
// both ways (one byte a pixel in memory), RGB pictures for writing.
//
// Nothing here opens a file: callers read the bytes with InFile and write
// them with OutFile, so every output replaces its target only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "fileio/colour8.h"

struct PngPicture {
    enum class Kind {
        indexed, // one palette index a pixel
        rgb, // red, green, blue a pixel
    };
    Kind kind = Kind::indexed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // row after row, no bytes between rows
    std::vector<Colour8> palette; // indexed: the PLTE entries, 1 to 256
    // Indexed: the entry a tRNS chunk makes wholly clear (the first such), or
    // -1 for none.  Written: -1 or 0, index 0 clear.
    int transparent_index = -1;
    int bit_depth = 8; // as read: the file's bits per index (1, 2, 4 or 8)
};

// Encodes `picture` (8 bits a sample, not interlaced) into `out` at zlib
// level `compression_level` (0 to 9).  False with `error` set when libpng
// refuses it (a size of 0, an empty or oversized palette).
bool encode_png(const PngPicture& picture, int compression_level, std::vector<std::uint8_t>& out,
    std::string& error);

// The most pixels decode_indexed_png will unpack into memory, and how the
// refusal names the limit ("a sprite holds at most 65535").
struct PngLimit {
    std::uint64_t max_pixels = 0;
    const char* what = "";
};

// Decodes an indexed PNG of 1, 2, 4 or 8 bits a pixel (interlaced or not)
// into one index a byte, with its palette (8-bit entries, as many as PLTE
// holds; a tRNS chunk is read for transparent_index and leaves the indices
// alone).  Fails saying why the bytes were refused, quoting what was found:
// not a PNG, damaged, a truecolour or greyscale picture (never reduced to a
// palette), a palette of more than 256 entries, or more pixels than `limit`.
celkit::Result decode_indexed_png(
    const std::uint8_t* data, std::size_t size, PngLimit limit, PngPicture& picture);
