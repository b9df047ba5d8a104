// The per-pixel primitives on the emulated video memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"
#include "tests/support/screen_fixture.h"

namespace celkit::test {
namespace {

using Pixels = std::vector<Pixel>;

// Every pixel of columns x0..x1 and rows y0..y1, row after row.
Pixels rect(int x0, int y0, int x1, int y1)
{
    // Both ends are included: rect(10, 10, 14, 12) is 5 by 3 pixels. An end below its start gives
    // an empty list. The row order matters, because tests compare the result with lit_pixels
    // directly.
    Pixels p;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            p.emplace_back(x, y);
        }
    }
    return p;
}

Pixels sorted(Pixels p)
{
    // Row first, then column: the order of rect and of the scan in XorShapes, so an expected list
    // may be written in a different order.
    std::sort(p.begin(), p.end(), [](const Pixel& a, const Pixel& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return p;
}

// The outline of columns x0..x1 and rows y0..y1.
Pixels outline(int x0, int y0, int x1, int y1)
{
    Pixels p;
    for (const Pixel& q : rect(x0, y0, x1, y1)) {
        if (q.first == x0 || q.first == x1 || q.second == y0 || q.second == y1) {
            p.push_back(q);
        }
    }
    return p;
}

struct ClipCase {
    const char* name;
    int x, y, xsize, ysize;
    int first_col, first_row; // first sprite column / row drawn
    int sx0, sy0, sx1, sy1; // screen rectangle drawn (sx1 < sx0: nothing)
};

void PrintTo(const ClipCase& c, std::ostream* os)
{
    *os << c.name;
}

class PutSpriteClip : public ScreenTest, public ::testing::WithParamInterface<ClipCase> { };

// Each sprite pixel holds its own column and row, so the drawn picture shows
// which part of the sprite landed where.
TEST_P(PutSpriteClip, DrawsTheSpritePartOnTheScreen)
{
    const ClipCase c = GetParam();
    std::vector<std::uint8_t> buff(static_cast<std::size_t>(c.xsize * c.ysize));
    for (int r = 0; r < c.ysize; ++r) {
        for (int k = 0; k < c.xsize; ++k) {
            // The values run from 1 to 250, because a 0 would be skipped by PutSprite and be
            // missing from lit_pixels. Column 10 of row 5 holds 1 + 55 = 56.
            buff[static_cast<std::size_t>(r * c.xsize + k)]
                = static_cast<std::uint8_t>(1 + (k * 3 + r * 5) % 250);
        }
    }
    PutSprite(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y),
        static_cast<std::int16_t>(c.xsize), static_cast<std::int16_t>(c.ysize), buff.data());
    const Pixels expected = c.sx1 < c.sx0 ? Pixels {} : rect(c.sx0, c.sy0, c.sx1, c.sy1);
    ASSERT_EQ(lit_pixels(), expected);
    for (const Pixel& p : expected) {
        // Turns a screen pixel back into the sprite's column and row: in OverTheTopLeftCorner,
        // pixel (0, 0) gives k = 10 and r = 5.
        const int k = c.first_col + p.first - c.sx0;
        const int r = c.first_row + p.second - c.sy0;
        ASSERT_EQ(at(p.first, p.second), buff[static_cast<std::size_t>(r * c.xsize + k)])
            << p.first << "," << p.second;
    }
}

// In WiderThanTheScreen, 700 columns from x = -10 reach 689, so sprite columns 10 to 649 land on 0
// to 639. Three of the cases that draw nothing lie just off the screen: x = 640, y = 480, and x =
// -20 with 20 columns, whose last one is at -1.
INSTANTIATE_TEST_SUITE_P(Table, PutSpriteClip,
    ::testing::Values(ClipCase {"OverTheTopLeftCorner", -10, -5, 20, 10, 10, 5, 0, 0, 9, 4},
        ClipCase {"WiderThanTheScreen", -10, 100, 700, 3, 10, 0, 0, 100, 639, 102},
        ClipCase {"TallerThanTheScreen", 5, -20, 4, 520, 0, 20, 5, 0, 8, 479},
        ClipCase {"OverTheBottomRightCorner", 630, 470, 20, 20, 0, 0, 630, 470, 639, 479},
        ClipCase {"PastTheRightEdge", 640, 10, 20, 20, 0, 0, 1, 0, 0, 0},
        ClipCase {"EndingAtTheLeftEdge", -20, 10, 20, 20, 0, 0, 1, 0, 0, 0},
        ClipCase {"BelowTheBottom", 10, 480, 5, 5, 0, 0, 1, 0, 0, 0},
        ClipCase {"NoColumns", 100, 100, 0, 5, 0, 0, 1, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ClipCase>& param_info) { return param_info.param.name; });

TEST_F(ScreenTest, PutSpriteLeavesTheScreenUnderZeroPixels)
{
    fill_pattern();
    const std::uint8_t before = at(11, 10);
    const std::uint8_t buff[6] = {0, 9, 0, 0, 0, 0};
    PutSprite(10, 10, 3, 2, buff);
    EXPECT_EQ(at(10, 10), 1 + (10 * 7 + 10 * 13) % 255);
    EXPECT_EQ(at(11, 10), 9);
    // The pattern must not hold 9 here already, or a missing write would go unnoticed; its value
    // is 1 + 207 = 208.
    EXPECT_NE(before, 9);
    EXPECT_EQ(at(12, 11), 1 + (12 * 7 + 11 * 13) % 255);
}

// The kit call order of the column-by-column primitives.
std::vector<Pixel> g_calls;
void record_put(std::int16_t x, std::int16_t y, std::int32_t)
{
    g_calls.emplace_back(x, y);
}

TEST_F(ScreenTest, PutSpriteAndBoxFillGoColumnByColumn)
{
    // putPixel is a global pointer, so it is saved here and put back at the end. The checks in
    // between use EXPECT, which goes on after a failure; a failing ASSERT would return before the
    // pointer is restored.
    auto* const real = putPixel;
    putPixel = record_put;
    const std::uint8_t buff[6] = {1, 2, 3, 4, 5, 6};
    g_calls.clear();
    // Sprite column 0 lies at x = -1 and makes no call. Columns 1 and 2 go to x = 0 and x = 1,
    // each from top to bottom.
    PutSprite(-1, 0, 3, 2, buff);
    EXPECT_EQ(g_calls, (Pixels {{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    g_calls.clear();
    BoxFill(5, 7, 2, 2, 3);
    EXPECT_EQ(g_calls, (Pixels {{5, 7}, {5, 8}, {6, 7}, {6, 8}}));
    putPixel = real;
}

TEST_F(ScreenTest, BoxOutlinesBothCornersIncluded)
{
    // Box adds the size to the corner, 10 + 5 and 10 + 3, and so spans 6 by 4 pixels, where
    // BoxFill with the same numbers covers 5 by 3.
    Box(10, 10, 5, 3, 7);
    EXPECT_EQ(lit_pixels(), outline(10, 10, 15, 13));
}

TEST_F(ScreenTest, BoxFillFillsSizeColumnsAndRows)
{
    BoxFill(10, 10, 5, 3, 0x80);
    EXPECT_EQ(lit_pixels(), rect(10, 10, 14, 12));
    EXPECT_EQ(at(10, 10), 0x80); // the sign-extended char keeps its low byte
    BoxFill(20, 20, 0, 5, 1);
    BoxFill(20, 20, 5, -1, 1);
    EXPECT_EQ(lit_pixels(), rect(10, 10, 14, 12));
}

TEST_F(ScreenTest, ClearScreenReachesTheLastColumnAndRow)
{
    ClearScreen(0xFF);
    EXPECT_EQ(lit_pixels().size(), 640u * 480u);
    EXPECT_EQ(at(639, 479), 0xFF);
    EXPECT_EQ(at(0, 480), 0); // the unused tail of bank 4 stays as it was
}

struct XorCase {
    const char* name;
    // This is a plain function pointer, so the lambdas in the table cannot capture anything and
    // hold their coordinates as constants.
    void (*draw)();
    Pixels changed;
};

void PrintTo(const XorCase& c, std::ostream* os)
{
    *os << c.name;
}

class XorShapes : public ScreenTest, public ::testing::WithParamInterface<XorCase> { };

// Each XOR shape changes exactly its pixels, and drawing it again restores
// the screen exactly.
TEST_P(XorShapes, ChangeTheirPixelsAndUndoThemselves)
{
    fill_pattern();
    std::vector<std::uint8_t> before(pc::video_memory(), pc::video_memory() + pc::kPageBytes);
    GetParam().draw();
    Pixels changed;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (at(x, y) != before[static_cast<std::size_t>(y * 640 + x)]) {
                changed.emplace_back(x, y);
            }
        }
    }
    EXPECT_EQ(changed, sorted(GetParam().changed));
    GetParam().draw();
    EXPECT_EQ(0, std::memcmp(before.data(), pc::video_memory(), pc::kPageBytes));
}

Pixels box_xor_10_10_5_3()
{
    Pixels p;
    // Unlike Box, a 5 by 3 Box_Xor ends at (14, 12). Its outline has 12 pixels, and without the 4
    // corners 8 remain changed.
    for (const Pixel& q : outline(10, 10, 14, 12)) {
        if ((q.first == 10 || q.first == 14) && (q.second == 10 || q.second == 12)) {
            continue; // corners are XORed twice
        }
        p.push_back(q);
    }
    return p;
}

// In BoxXorOneWide the left and right sides fall on the same column and cancel; the top and bottom
// edges XOR the two end pixels a third time, so just those change. In BoxXorOnePixel all four
// edges hit one pixel and cancel. PixelXorAcrossBanks uses offset 102 * 640 + 256 = 65536, the
// first byte of bank 1.
INSTANTIATE_TEST_SUITE_P(Table, XorShapes,
    ::testing::Values(XorCase {"LineShallow", [] { Line_Xor(0, 0, 3, 1, 0x55); },
                          {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        XorCase {
            "LineReversed", [] { Line_Xor(3, 1, 0, 0, 0x55); }, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        XorCase {"LineDiagonal", [] { Line_Xor(0, 0, 2, 2, 0x55); }, {{0, 0}, {1, 1}, {2, 2}}},
        XorCase {"LineSteep", [] { Line_Xor(5, 9, 4, 6, 0x55); }, {{4, 6}, {4, 7}, {5, 8}, {5, 9}}},
        XorCase {"LinePoint", [] { Line_Xor(7, 7, 7, 7, 0x55); }, {{7, 7}}},
        XorCase {"BoxXor", [] { Box_Xor(10, 10, 5, 3, 0x55); }, box_xor_10_10_5_3()},
        XorCase {"BoxXorOneWide", [] { Box_Xor(20, 20, 1, 5, 0x55); }, {{20, 20}, {20, 24}}},
        XorCase {"BoxXorOnePixel", [] { Box_Xor(30, 30, 1, 1, 0x55); }, {}},
        XorCase {"BoxFillXor", [] { BoxFill_Xor(200, 100, 3, 2, 0x0F); }, rect(200, 100, 202, 101)},
        XorCase {"PixelXorAcrossBanks", [] { PutPixel_Xor(256, 102, 0xF0); }, {{256, 102}}}),
    [](const ::testing::TestParamInfo<XorCase>& param_info) { return param_info.param.name; });

TEST_F(ScreenTest, KitLineVisitsTheSamePixelsAsLineXor)
{
    const int ends[][4]
        = {{0, 0, 3, 1}, {3, 1, 0, 0}, {10, 400, 600, 5}, {300, 20, 290, 470}, {5, 5, 5, 5}};
    for (const auto& e : ends) {
        // On a blank page, XOR with colour 1 lights the pixels a plain draw would, so the two
        // lines can be compared. The page is cleared again between them, or the second would erase
        // the first.
        std::memset(pc::video_memory(), 0, pc::kPageBytes);
        const auto x1 = static_cast<std::int16_t>(e[0]), y1 = static_cast<std::int16_t>(e[1]);
        const auto x2 = static_cast<std::int16_t>(e[2]), y2 = static_cast<std::int16_t>(e[3]);
        line(x1, y1, x2, y2, 1);
        const Pixels drawn = lit_pixels();
        std::memset(pc::video_memory(), 0, pc::kPageBytes);
        Line_Xor(x1, y1, x2, y2, 1);
        EXPECT_EQ(drawn, lit_pixels()) << e[0] << "," << e[1] << " to " << e[2] << "," << e[3];
    }
}

TEST_F(ScreenTest, GetPixelReadsAcrossTheSplitOfRow102)
{
    // Offset 102 * 640 + 255 is 65535, the last byte of bank 0, so the next pixel of the same row
    // needs bank 1. The checks on curBank and window() show that GetPixel leaves the bank it read
    // selected.
    at(255, 102) = 0x11;
    at(256, 102) = 0x22;
    EXPECT_EQ(GetPixel(255, 102), 0x11);
    EXPECT_EQ(curBank, 0);
    EXPECT_EQ(pc::window() + 65535, pc::video_memory() + 255 + 102 * 640);
    EXPECT_EQ(GetPixel(256, 102), 0x22);
    EXPECT_EQ(curBank, 1);
    EXPECT_EQ(pc::window(), pc::video_memory() + 256 + 102 * 640);
}

TEST_F(ScreenTest, WriteNumberDrawsTheSignedDecimalText)
{
    WriteNumber(100, 50, -12, 9);
    const Pixels number = lit_pixels();
    std::memset(pc::video_memory(), 0, pc::kPageBytes);
    writeText(100, 50, "-12", 9);
    EXPECT_EQ(number, lit_pixels());
    int right = 0;
    for (const Pixel& p : number) {
        right = std::max(right, p.first);
    }
    // Three cells of 8 pixels from x = 100 cover 100 to 123, and the third starts at 116.
    EXPECT_LT(right, 124);
    EXPECT_GE(right, 116); // the third cell is drawn
    std::memset(pc::video_memory(), 0, pc::kPageBytes);
    // -32768 is the lowest 16-bit value, and its positive counterpart does not fit in 16 bits. Its
    // six characters are 48 pixels wide, and the reference text 20 rows lower stays clear of the
    // 16-row glyphs.
    WriteNumber(0, 0, -32768, 9);
    writeText(0, 20, "-32768", 9);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 48; ++x) {
            ASSERT_EQ(at(x, y), at(x, y + 20));
        }
    }
}

TEST_F(ScreenTest, Pages)
{
    SetActivePage(1);
    // A page of 640 * 480 = 307200 bytes takes up five banks of 65536, so page 1 starts at bank 5.
    EXPECT_EQ(OverBank, 5);
    BoxFill(0, 0, 1, 1, 4);
    EXPECT_EQ(at(0, 0, 1), 4);
    EXPECT_EQ(at(0, 0, 0), 0);
    // GetPixel reads page 0 whatever page is active, as the original did.
    at(3, 3, 0) = 0x0F;
    EXPECT_EQ(GetPixel(3, 3), 0x0F);
}

} // namespace
} // namespace celkit::test
