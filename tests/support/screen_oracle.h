// What a screen must show, worked out apart from the code that draws it:
// console text as the console writes it, and grabcel's XOR box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace celkit::test {

// Writes `text` into `page` (640 x 480 bytes or more) as the console shows it
// on the graphics screen: from cell (col, row), 1-based, each character's
// 8 x 16 cell in the font, set bits colour 15, the rest colour 0.
void draw_console_text(std::vector<std::uint8_t>& page, int col, int row, const std::string& text);

// Inverts (XOR 255) in `page` the outline of the w x h box at (x, y) as
// grabcel draws it: the outermost rows and columns, the four corners (on two
// lines each) inverted twice, so left as they were.  The box lies on the
// screen.
void xor_box_outline(std::vector<std::uint8_t>& page, int x, int y, int w, int h);

} // namespace celkit::test
