// PCX files for tests: raw ones whose data area is given byte for byte, and
// coded pictures from the PCX writer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fileio/pcxwrite.h"

namespace celkit::test {

// The edges of a header, inclusive as the format stores them.
struct PcxEdges {
    std::uint16_t xmin = 0;
    std::uint16_t ymin = 0;
    std::uint16_t xmax = 0;
    std::uint16_t ymax = 0;
};

// A palette whose entry k is (k, 255 - k, k ^ 0x5A): every byte differs
// from its neighbours, so a shifted or misplaced palette shows.
std::array<std::uint8_t, 768> distinct_palette();

// A file of: a header with `edges`, the data area exactly as `data`, the
// `marker` byte and `palette`.
std::vector<std::uint8_t> raw_pcx(PcxEdges edges, const std::vector<std::uint8_t>& data,
    const std::array<std::uint8_t, 768>& palette = distinct_palette(), std::uint8_t marker = 0x0C);

// A `width` x `height` picture at (`xmin`, `ymin`) whose pixel (x, y) is
// (x * 7 + y * 13 + seed) & 0xFF, with distinct_palette.
PcxPicture pattern_picture(std::uint16_t width, std::uint16_t height, std::uint8_t seed = 0,
    std::uint16_t xmin = 0, std::uint16_t ymin = 0);

} // namespace celkit::test
