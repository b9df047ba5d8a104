// The banked block transfers against a plain model of the page.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"
#include "svga/fast.h"
#include "tests/support/screen_fixture.h"

namespace celkit::test {
namespace {

using Banks = std::vector<std::int16_t>;

struct Rect {
    int x, y, xsize, ysize;
};

void PrintTo(const Rect& r, std::ostream* os)
{
    *os << r.xsize << " x " << r.ysize << " at (" << r.x << ", " << r.y << ")";
}

std::vector<std::uint8_t> noise(std::size_t n, unsigned seed, bool with_zeros)
{
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) {
        b = static_cast<std::uint8_t>(gen());
        if (with_zeros && (gen() & 1) != 0) {
            b = 0;
        } else if (b == 0) {
            b = 1;
        }
    }
    return v;
}

class FastRects : public ScreenTest, public ::testing::WithParamInterface<Rect> {
protected:
    std::int16_t x() const { return static_cast<std::int16_t>(GetParam().x); }
    std::int16_t y() const { return static_cast<std::int16_t>(GetParam().y); }
    std::int16_t w() const { return static_cast<std::int16_t>(GetParam().xsize); }
    std::int16_t h() const { return static_cast<std::int16_t>(GetParam().ysize); }
    std::size_t count() const
    {
        return static_cast<std::size_t>(GetParam().xsize * GetParam().ysize);
    }

    // Page `page` as it should be: `before` with the rectangle's pixels set by
    // pick(old value, buffer value).
    template <typename Pick>
    void expect_page(
        const std::vector<std::uint8_t>& before, const std::uint8_t* buff, Pick pick, int page = 0)
    {
        for (int row = 0; row < 480; ++row) {
            for (int col = 0; col < 640; ++col) {
                std::uint8_t want = before[static_cast<std::size_t>(row * 640 + col)];
                const int r = row - y(), c = col - x();
                if (r >= 0 && r < h() && c >= 0 && c < w()) {
                    want = pick(want, buff[r * w() + c]);
                }
                ASSERT_EQ(at(col, row, page), want) << "pixel " << col << "," << row;
            }
        }
    }

    static std::vector<std::uint8_t> page0()
    {
        return {pc::video_memory(), pc::video_memory() + pc::kPageBytes};
    }

    // The bank that holds the start of the row after the rectangle's last.
    std::int16_t bank_after() const
    {
        const int last = (y() + h() - 1) * 640 + x();
        // The walk moves on to the next bank after the last row when that row
        // is split by the bank end or starts in the last 640 bytes of a bank.
        const bool split = (last & 0xFFFF) + w() > 65536;
        const int bank = (split || (last & 0xFFFF) > 65535 - 640) ? (last >> 16) + 1 : last >> 16;
        return static_cast<std::int16_t>(bank);
    }
};

TEST_P(FastRects, PutImageWritesEveryPixelRowByRow)
{
    fill_pattern();
    const auto before = page0();
    const auto buff = noise(count(), 1, true);
    PutImage_Fast(x(), y(), w(), h(), buff.data());
    expect_page(before, buff.data(), [](std::uint8_t, std::uint8_t b) { return b; });
    EXPECT_EQ(curBank, bank_after());
}

TEST_P(FastRects, PutSpriteSkipsZeroPixels)
{
    fill_pattern();
    const auto before = page0();
    const auto buff = noise(count(), 2, true);
    PutSprite_Fast(x(), y(), w(), h(), buff.data());
    expect_page(
        before, buff.data(), [](std::uint8_t old, std::uint8_t b) { return b != 0 ? b : old; });
    EXPECT_EQ(curBank, bank_after());
}

TEST_P(FastRects, GetImageReadsWhatPutImageWrote)
{
    const auto screen = noise(pc::kPageBytes, 3, false);
    std::memcpy(pc::video_memory(), screen.data(), screen.size());
    std::vector<std::uint8_t> got(count() + 1, 0xEE);
    GetImage_Fast(x(), y(), w(), h(), got.data());
    for (int r = 0; r < h(); ++r) {
        for (int c = 0; c < w(); ++c) {
            ASSERT_EQ(got[static_cast<std::size_t>(r * w() + c)],
                screen[static_cast<std::size_t>((y() + r) * 640 + x() + c)]);
        }
    }
    EXPECT_EQ(got.back(), 0xEE); // nothing past the buffer
    EXPECT_EQ(curBank, bank_after());
    PutImage_Fast(x(), y(), w(), h(), got.data()); // the round trip changes nothing
    EXPECT_EQ(0, std::memcmp(pc::video_memory(), screen.data(), screen.size()));
}

TEST_P(FastRects, BoxFillFillsTheRectangleOnly)
{
    fill_pattern();
    const auto before = page0();
    BoxFill_Fast(x(), y(), w(), h(), 0);
    expect_page(before, before.data(), [](std::uint8_t, std::uint8_t) { return std::uint8_t {0}; });
    EXPECT_EQ(curBank, bank_after());
}

TEST_P(FastRects, WorkOnTheActivePage)
{
    SetActivePage(2);
    const auto buff = noise(count(), 4, false);
    PutImage_Fast(x(), y(), w(), h(), buff.data());
    const std::vector<std::uint8_t> blank(pc::kPageBytes, 0);
    expect_page(
        blank, buff.data(), [](std::uint8_t, std::uint8_t b) { return b; }, 2);
    EXPECT_TRUE(lit_pixels(0).empty());
    EXPECT_EQ(curBank, bank_after() + 10);
}

// The split rows 102, 204, 307, 409 full width and in part; rows that end on
// a bank's last byte; rows that start at a bank start; the last row in the
// last 640 bytes of a bank; single columns and the whole screen.
INSTANTIATE_TEST_SUITE_P(Table, FastRects,
    ::testing::Values(Rect {0, 102, 640, 1}, Rect {0, 204, 640, 1}, Rect {0, 307, 640, 1},
        Rect {0, 409, 640, 1}, Rect {0, 60, 640, 100}, Rect {0, 102, 256, 2}, Rect {0, 204, 512, 3},
        Rect {256, 102, 10, 3}, Rect {128, 307, 5, 2}, Rect {250, 100, 10, 5},
        Rect {255, 101, 3, 2}, Rect {100, 101, 300, 2}, Rect {0, 102, 10, 1}, Rect {383, 408, 3, 3},
        Rect {639, 0, 1, 480}, Rect {0, 0, 1, 480}, Rect {0, 0, 640, 480}, Rect {17, 3, 621, 477}),
    [](const ::testing::TestParamInfo<Rect>& param_info) {
        const Rect& r = param_info.param;
        return "at_" + std::to_string(r.x) + "_" + std::to_string(r.y) + "_size_"
            + std::to_string(r.xsize) + "x" + std::to_string(r.ysize);
    });

TEST_F(ScreenTest, WholeScreenSelectsEachBankOnce)
{
    BoxFill_Fast(0, 0, 640, 480, 9);
    EXPECT_EQ(banks(), (Banks {0, 1, 2, 3, 4}));
    EXPECT_EQ(lit_pixels().size(), pc::kPageBytes);
    const std::vector<std::uint8_t> buff(pc::kPageBytes, 1);
    for (auto* put : {&PutImage_Fast, &PutSprite_Fast}) {
        clear_banks();
        put(0, 0, 640, 480, buff.data());
        EXPECT_EQ(banks(), (Banks {0, 1, 2, 3, 4}));
    }
}

TEST_F(ScreenTest, RowEndingOnTheBanksLastByte)
{
    // Row 102 ends at offset 65535 of bank 0; row 103 starts at 384 of bank 1.
    const std::vector<std::uint8_t> buff(512, 5);
    PutImage_Fast(0, 102, 256, 2, buff.data());
    EXPECT_EQ(banks(), (Banks {0, 1}));
    EXPECT_EQ(pc::window(), pc::video_memory() + 65536);
    EXPECT_EQ(pc::window()[384], 5);
    EXPECT_EQ(pc::window()[384 + 256], 0);
    // The fill selects the same banks.
    clear_banks();
    BoxFill_Fast(0, 102, 256, 2, 6);
    EXPECT_EQ(banks(), (Banks {0, 1}));
    EXPECT_EQ(at(255, 103), 6);
    EXPECT_EQ(at(256, 103), 0);
}

TEST_F(ScreenTest, RectangleAtABankStartBeginsInThatBank)
{
    const std::uint8_t buff[3] = {1, 2, 3};
    PutImage_Fast(256, 102, 3, 1, buff);
    EXPECT_EQ(banks().front(), 1);
    EXPECT_EQ(pc::video_memory()[65536], 1);
}

TEST_F(ScreenTest, EmptyTransfersWriteNothing)
{
    fill_pattern();
    const std::vector<std::uint8_t> before(pc::video_memory(), pc::video_memory() + pc::kPageBytes);
    const std::uint8_t buff[4] = {7, 7, 7, 7};
    std::uint8_t got[4] = {1, 2, 3, 4};
    // The copies with no row still select the bank of their start (row 200
    // is in bank 1), as their walk does.
    for (const std::int16_t height : {0, -3}) {
        clear_banks();
        PutSprite_Fast(10, 200, 4, height, buff);
        PutImage_Fast(10, 200, 4, height, buff);
        GetImage_Fast(10, 200, 4, height, got);
        EXPECT_EQ(banks(), (Banks {1, 1, 1})) << height;
    }
    // A fill of width 0 writes nothing but walks its rows' banks (row 102
    // starts in the last 640 bytes of bank 0); one of height 0 selects none.
    clear_banks();
    BoxFill_Fast(10, 100, 0, 5, 7);
    EXPECT_EQ(banks(), (Banks {0, 1}));
    clear_banks();
    BoxFill_Fast(10, 10, 4, 0, 7);
    EXPECT_EQ(banks(), Banks {});
    EXPECT_EQ(0, std::memcmp(before.data(), pc::video_memory(), pc::kPageBytes));
    EXPECT_EQ(got[0], 1);
}

TEST(SpritePutAndXorPut, MatchTheByteLoopAtEveryLength)
{
    for (int length : {1, 15, 16, 17, 31, 32, 33, 640}) {
        const auto src
            = noise(static_cast<std::size_t>(length), static_cast<unsigned>(length), true);
        auto dest = noise(static_cast<std::size_t>(length) + 1, 99, false);
        auto want = dest;
        for (int i = 0; i < length; ++i) {
            if (src[static_cast<std::size_t>(i)] != 0) {
                want[static_cast<std::size_t>(i)] = src[static_cast<std::size_t>(i)];
            }
        }
        SpritePut(dest.data(), src.data(), static_cast<std::int16_t>(length));
        EXPECT_EQ(dest, want) << "length " << length;
        XorPut(dest.data(), 0x5A, static_cast<std::int16_t>(length));
        for (int i = 0; i < length; ++i) {
            want[static_cast<std::size_t>(i)] ^= 0x5A;
        }
        EXPECT_EQ(dest, want) << "length " << length;
    }
}

} // namespace
} // namespace celkit::test
