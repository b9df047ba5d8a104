/*
 * Builds PCX test input in memory: a whole file image assembled byte by byte around data the
 * caller supplies, and an uncoded picture whose pixels follow a formula. The picture, and by
 * default the file, uses the same palette. Neither compares its arguments with one another, so a
 * file's data may disagree with its edges.
 */
#include "tests/support/pcx_fixture.h"

#include <algorithm>

namespace celkit::test {

std::array<std::uint8_t, 768> distinct_palette()
{
    std::array<std::uint8_t, 768> palette {};
    for (int k = 0; k < 256; ++k) {
        palette[static_cast<std::size_t>(3 * k)] = static_cast<std::uint8_t>(k);
        palette[static_cast<std::size_t>(3 * k + 1)] = static_cast<std::uint8_t>(255 - k);
        palette[static_cast<std::size_t>(3 * k + 2)] = static_cast<std::uint8_t>(k ^ 0x5A);
    }
    return palette;
}

std::vector<std::uint8_t> raw_pcx(PcxEdges edges, const std::vector<std::uint8_t>& data,
    const std::array<std::uint8_t, 768>& palette, std::uint8_t marker)
{
    // Sized once and filled in place (growing it by inserts trips a false
    // bounds warning of GCC 12 at -O3).
    std::vector<std::uint8_t> file(128 + data.size() + 1 + palette.size(), 0);
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    // Little-endian words from offset 4: an xmax of 639 (0x027F) becomes 7F 02 at bytes 8 and 9.
    const std::uint16_t fields[4] = {edges.xmin, edges.ymin, edges.xmax, edges.ymax};
    for (int i = 0; i < 4; ++i) {
        file[static_cast<std::size_t>(4 + 2 * i)] = static_cast<std::uint8_t>(fields[i] & 0xFF);
        file[static_cast<std::size_t>(5 + 2 * i)] = static_cast<std::uint8_t>(fields[i] >> 8);
    }
    // One plane, rows stored at the width: a standard 256-colour header.
    const auto width = static_cast<std::uint16_t>(edges.xmax - edges.xmin + 1);
    file[65] = 1;
    file[66] = static_cast<std::uint8_t>(width & 0xFF);
    file[67] = static_cast<std::uint8_t>(width >> 8);
    std::copy(data.begin(), data.end(), file.begin() + 128);
    // The palette must be the file's last 768 bytes with the marker just before it: 10 data bytes
    // put the marker at 138 and the palette at 139 to 906.
    const auto marker_at = file.begin() + 128 + static_cast<std::ptrdiff_t>(data.size());
    *marker_at = marker;
    std::copy(palette.begin(), palette.end(), marker_at + 1);
    return file;
}

PcxPicture pattern_picture(std::uint16_t width, std::uint16_t height, std::uint8_t seed,
    std::uint16_t xmin, std::uint16_t ymin)
{
    PcxPicture picture;
    picture.xmin = xmin;
    picture.ymin = ymin;
    picture.width = width;
    picture.height = height;
    picture.bytes_per_line = width;
    picture.palette = distinct_palette();
    // Widening before the multiplication keeps large sizes out of int, which 65535 * 65535 would
    // overflow.
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            picture.pixels[y * width + x]
                = static_cast<std::uint8_t>((x * 7 + y * 13 + seed) & 0xFF);
        }
    }
    return picture;
}

} // namespace celkit::test
