/*
 * Works out expected pixels in a plain byte vector with 640 bytes to a row. Neither function
 * checks bounds, so the caller keeps text and box inside the page.
 */
#include "tests/support/screen_oracle.h"

#include "platform/svgakit.h"

namespace celkit::test {

void draw_console_text(std::vector<std::uint8_t>& page, int col, int row, const std::string& text)
{
    const std::uint8_t* font = getFontVec();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t x0 = (static_cast<std::size_t>(col - 1) + i) * 8;
        const std::size_t y0 = static_cast<std::size_t>(row - 1) * 16;
        for (std::size_t y = 0; y < 16; ++y) {
            for (std::size_t x = 0; x < 8; ++x) {
                // Bit 7 is the leftmost pixel: a font byte of 0x81 lights x = 0 and x = 7.
                const bool set = (font[c * 16u + y] & (0x80u >> x)) != 0;
                page[(y0 + y) * 640 + x0 + x] = set ? 15 : 0;
            }
        }
    }
}

void xor_box_outline(std::vector<std::uint8_t>& page, int x, int y, int w, int h)
{
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) {
            const int lines = (row == y) + (row == y + h - 1) + (col == x) + (col == x + w - 1);
            // With h = 1 the top and bottom lines coincide: inner pixels count 2 and stay.
            if (lines % 2 == 1) {
                page[static_cast<std::size_t>(row) * 640 + static_cast<std::size_t>(col)] ^= 0xFF;
            }
        }
    }
}

} // namespace celkit::test
