// pcxwrite: a small writer of 8-bit, one-plane PCX pictures and cutouts, for
// the sample art, the tests and the benchmarks.
//
// Each row is coded on its own (runs never cross rows), as other PCX writers
// do; rows are padded to `bytes_per_line` with zero bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PcxPicture {
    std::uint16_t xmin = 0;
    std::uint16_t ymin = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // Stored bytes per row; 0 means the width rounded up to even, as the
    // format asks.  Must not be below the width.
    std::uint16_t bytes_per_line = 0;
    std::vector<std::uint8_t> pixels; // width x height indices, row after row
    std::array<std::uint8_t, 768> palette = {}; // 8-bit red, green, blue per entry
};

// Appends the run-length code of `n` pixels to `out`.
void pcx_encode(const std::uint8_t* pixels, std::size_t n, std::vector<std::uint8_t>& out);

// The whole file: header, coded rows, the 0x0C marker and the palette.
std::vector<std::uint8_t> pcx_file_bytes(const PcxPicture& picture);

// Writes the picture to `path` (replaced only when complete).  False on
// failure, with the reason in `error`.
bool pcx_write_file(const std::string& path, const PcxPicture& picture, std::string& error);
