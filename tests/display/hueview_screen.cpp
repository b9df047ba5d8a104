/*
 * Computes the reference data that screen dumps are compared with, and converts a dump to RGB for
 * comparison with its PNG. A dump is taken as 640 x 480 one-byte colour indices, row by row,
 * followed by 768 bytes of colour table, three to a colour.
 */
#include "tests/display/hueview_screen.h"

#include <string>

#include "platform/svgakit.h"

namespace celkit::test {

std::vector<std::uint8_t> test_palette()
{
    std::vector<std::uint8_t> pal(768);
    for (int k = 0; k < 256; ++k) {
        pal[3 * k] = static_cast<std::uint8_t>(k);
        pal[3 * k + 1] = static_cast<std::uint8_t>(255 - k);
        // Wraps at 256: k = 7 gives 259, stored as 3.
        pal[3 * k + 2] = static_cast<std::uint8_t>((k * 37) & 0xFF);
    }
    return pal;
}

std::vector<std::uint8_t> expected_grid()
{
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    std::vector<std::uint8_t> page(kWidth * kHeight, 0);
    const auto put = [&](int x, int y, std::uint8_t c) {
        // Only the bottom needs clipping: the last boxes start at row 450 and their labels at 465,
        // so glyph row 15 would fall on row 480, past the page's end.
        if (y < kHeight) {
            page[static_cast<std::size_t>(y * kWidth + x)] = c;
        }
    };
    const std::uint8_t* font = getFontVec();
    // Ascending order matters: box 16 must overwrite the last row of label 0, at row 30.
    for (int j = 0; j < 256; ++j) {
        const int bx = 50 + 30 * (j % 16);
        const int by = 30 * (j / 16);
        for (int y = by; y < by + 15; ++y) {
            for (int x = bx; x < bx + 30; ++x) {
                put(x, y, static_cast<std::uint8_t>(j));
            }
        }
        const std::string label = std::to_string(j);
        for (std::size_t n = 0; n < label.size(); ++n) {
            const std::uint8_t* glyph = font + static_cast<unsigned char>(label[n]) * 16;
            for (int row = 0; row < 16; ++row) {
                for (int col = 0; col < 8; ++col) {
                    // Bit 7 is the leftmost pixel; clear bits leave the page as it was.
                    if (glyph[row] & (0x80 >> col)) {
                        put(bx + 5 + static_cast<int>(n) * 8 + col, by + 15 + row, 255);
                    }
                }
            }
        }
    }
    return page;
}

std::vector<std::uint8_t> expected_table(const std::vector<std::uint8_t>& palette)
{
    std::vector<std::uint8_t> table(768);
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<std::uint8_t>(palette[i] & 0x3F);
    }
    return table;
}

std::vector<std::uint8_t> dump_rgb(const std::vector<std::uint8_t>& dump)
{
    std::vector<std::uint8_t> rgb(640 * 480 * 3);
    const std::uint8_t* table = dump.data() + 640 * 480;
    for (std::size_t i = 0; i < 640 * 480; ++i) {
        for (int c = 0; c < 3; ++c) {
            const int v = table[dump[i] * 3 + c];
            // Repeating the top two bits spreads 0 to 63 over the full range: 63 gives 252 | 3 =
            // 255, 32 gives 130.
            rgb[3 * i + static_cast<std::size_t>(c)]
                = static_cast<std::uint8_t>((v << 2) | (v >> 4));
        }
    }
    return rgb;
}

} // namespace celkit::test
