// The emulated display kit: modes, banks, the window, the font and text.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"
#include "tests/support/screen_fixture.h"

namespace celkit::test {
namespace {

TEST_F(ScreenTest, PutPixelSwitchesBankOnlyWhenItDiffers)
{
    putPixel(255, 102, 0x1234); // low 8 bits stored
    EXPECT_EQ(at(255, 102), 0x34);
    EXPECT_EQ(curBank, 0);
    putPixel(256, 102, -1);
    EXPECT_EQ(at(256, 102), 0xFF);
    EXPECT_EQ(curBank, 1);
    putPixel(300, 102, 5);
    EXPECT_EQ(banks(), (std::vector<std::int16_t> {1}));
    setBank(3);
    putPixel(0, 0, 6); // curBank 3 recorded by setBank: the kit switches back
    EXPECT_EQ(at(0, 0), 6);
    EXPECT_EQ(curBank, 0);
}

TEST_F(ScreenTest, ActivePageAndClear)
{
    setActivePage(2);
    putPixel(639, 479, 7);
    EXPECT_EQ(at(639, 479, 2), 7);
    EXPECT_EQ(at(639, 479, 0), 0);
    at(1, 1, 0) = 3;
    clear(); // page 2 only
    EXPECT_EQ(at(639, 479, 2), 0);
    EXPECT_EQ(at(1, 1, 0), 3);
    setActivePage(0);
}

TEST_F(ScreenTest, BankBeyondVideoMemoryShowsAScratchWindow)
{
    for (std::int16_t bank : {std::int16_t {20}, std::int16_t {-1}, std::int16_t {32767}}) {
        setBank(bank);
        EXPECT_EQ(curBank, bank);
        std::uint8_t* w = pc::window();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w + 65536 <= pc::video_memory() || w >= pc::video_memory() + pc::kVideoBytes);
        std::memset(w, 0xAB, 65536);
    }
    EXPECT_TRUE(lit_pixels(0).empty());
}

// Positions far off the screen on the last page: nothing may land outside
// video memory (the sanitizer build checks the memory itself).
TEST_F(ScreenTest, OffScreenKitDrawingStaysInsideVideoMemory)
{
    setActivePage(3);
    putPixel(-1, -1, 1);
    putPixel(32767, 32767, 1);
    putPixel(-32768, 479, 1);
    line(-300, -300, 900, 700, 1);
    writeText(630, 470, "\xDB\xDB", 1);
    writeText(-32768, -32768, "x", 1);
    setActivePage(-1);
    putPixel(5, 5, 1);
    clear();
    // Pages whose first bank wraps to 1 or -1 when summed in 16 bits: the
    // pixels' banks are far outside video memory, not in pages 0 and 1.
    setActivePage(13107);
    putPixel(0, 103, 1);
    setActivePage(-13107);
    putPixel(0, 0, 1);
    setActivePage(0);
    EXPECT_TRUE(lit_pixels(0).empty());
    EXPECT_TRUE(lit_pixels(1).empty());
}

// Off-screen positions land where the library's address puts them: y * 640
// plus x read as an unsigned 16-bit value, summed in 32 bits, plus the
// page's first bank.  A negative y wraps back into the page's first bank
// only when that x carries the sum past zero; otherwise its bank is far
// outside video memory and the pixel is dropped.
TEST_F(ScreenTest, OffScreenPixelLandsAtItsAddress)
{
    struct Case {
        std::int16_t x, y;
        int page;
        std::vector<Pixel> lit; // on that page
    };
    const std::vector<Case> cases = {
        {640, -1, 0, {{0, 0}}}, // -640 + 640 = 0
        {-1, -1, 0, {{255, 101}}}, // -640 + 65535 = 64895
        {-1, 0, 0, {{255, 102}}}, // 65535: the last byte of bank 0
        {640, -1, 1, {{0, 0}}}, // the active page's first bank is added
        {0, -1, 0, {}}, // 0xFFFFFD80: bank 65535, dropped
        {639, -1, 0, {}}, // 0xFFFFFFFF, one byte before the page: dropped
        {-32768, -1, 0, {{128, 50}}}, // x read as 32768: -640 + 32768 = 32128
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "putPixel(" << c.x << ", " << c.y << ") on page " << c.page);
        setActivePage(static_cast<std::int16_t>(c.page));
        clear();
        putPixel(c.x, c.y, 9);
        EXPECT_EQ(lit_pixels(c.page), c.lit);
        if (c.page == 0 && !c.lit.empty()) {
            EXPECT_EQ(GetPixel(c.x, c.y), 9); // the reader forms the same address
        }
    }
    setActivePage(0);
}

TEST(Font, HasCodePage437Shapes)
{
    const std::uint8_t* font = getFontVec();
    auto rows = [font](int code) {
        return std::vector<std::uint8_t>(font + code * 16, font + code * 16 + 16);
    };
    EXPECT_EQ(rows(0), std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(rows(' '), std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(rows(0xDB), std::vector<std::uint8_t>(16, 0xFF)); // full block
    const std::vector<std::uint8_t> lower_half = rows(0xDC);
    EXPECT_EQ(lower_half[0], 0);
    EXPECT_EQ(lower_half[15], 0xFF);
    for (int code : {1, int {'A'}, int {'0'}, 0x80, 0xB3, 0xC4, 0xE1, 0xFE}) {
        int bits = 0;
        for (std::uint8_t r : rows(code)) {
            bits += __builtin_popcount(r);
        }
        EXPECT_GT(bits, 4) << "code " << code;
    }
    // Box-drawing lines reach the cell edges so that boxes join up.
    EXPECT_EQ(rows(0xC4)[8] | rows(0xC4)[7], 0xFF);
    EXPECT_NE(rows(0xB3)[0] & 0x18, 0);
    EXPECT_NE(rows(0xB3)[15] & 0x18, 0);
}

TEST_F(ScreenTest, WriteTextSetsTheFontBitsOnly)
{
    fill_pattern();
    std::vector<std::uint8_t> before(pc::video_memory(), pc::video_memory() + pc::kPageBytes);
    writeText(101, 200, "A\x82", 0xEE);
    const std::uint8_t* font = getFontVec();
    const unsigned char text[2] = {'A', 0x82};
    for (int y = 195; y < 220; ++y) {
        for (int x = 95; x < 125; ++x) {
            const int cell = (x - 101) / 8;
            const bool inside = x >= 101 && x < 117 && y >= 200 && y < 216;
            const bool bit
                = inside && (font[text[cell] * 16 + (y - 200)] & (0x80 >> ((x - 101) % 8))) != 0;
            const std::uint8_t expected
                = bit ? 0xEE : before[static_cast<std::size_t>(y * 640 + x)];
            ASSERT_EQ(at(x, y), expected) << x << "," << y;
        }
    }
}

TEST(Kit, ModesAndVideoMemory)
{
    EXPECT_EQ(initSuperVGA(), 1);
    ASSERT_NE(pc::video_memory(), nullptr);
    EXPECT_EQ(setSuperVGAMode(0x100), 0);
    EXPECT_FALSE(pc::graphics_mode());
    EXPECT_EQ(setSuperVGAMode(0x101), 1);
    EXPECT_TRUE(pc::graphics_mode());
    EXPECT_EQ(curBank, 0);
    restoreMode();
    EXPECT_FALSE(pc::graphics_mode());
    pc::video_memory()[0] = 0;
    putPixel(0, 0, 1); // in text mode the kit draws nothing
    EXPECT_EQ(pc::video_memory()[0], 0);
}

} // namespace
} // namespace celkit::test
