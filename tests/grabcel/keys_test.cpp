// grabcel's key table: which modifier rows act, in which order, and what an
// arrow flag does under a combination the table does not list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/kbc.h"
#include "tools/grabcel.h"

namespace celkit::test {
namespace {

struct Box {
    std::int16_t x, y, w, h;
    bool operator==(const Box&) const = default;
};

void PrintTo(const Box& b, std::ostream* os)
{
    *os << "(" << b.x << ", " << b.y << ") " << b.w << " x " << b.h;
}

struct KeyCase {
    const char* name;
    int r_shift, l_shift, ctrl, alt;
    bool up, down, left, right;
    Box after; // from (100, 100) 50 x 50
    bool arrows_left_set; // the arrow flags were not taken
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyTable : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override { set_box({100, 100, 50, 50}); }
    void TearDown() override
    {
        for (kbc::KeyFlag* f : {&kbc::up, &kbc::down, &kbc::left, &kbc::right, &kbc::r_shift,
                 &kbc::l_shift, &kbc::ctrl, &kbc::alt}) {
            *f = 0;
        }
    }
    static void set_box(Box b)
    {
        Cursor_X = b.x;
        Cursor_Y = b.y;
        Box_Xsize = b.w;
        Box_Ysize = b.h;
    }
    static Box box() { return {Cursor_X, Cursor_Y, Box_Xsize, Box_Ysize}; }
};

TEST_P(KeyTable, OneTurnOfKeyTests)
{
    const KeyCase& c = GetParam();
    kbc::r_shift = static_cast<std::uint8_t>(c.r_shift);
    kbc::l_shift = static_cast<std::uint8_t>(c.l_shift);
    kbc::ctrl = static_cast<std::uint8_t>(c.ctrl);
    kbc::alt = static_cast<std::uint8_t>(c.alt);
    kbc::up = c.up;
    kbc::down = c.down;
    kbc::left = c.left;
    kbc::right = c.right;
    grabcel_key_tests();
    EXPECT_EQ(box(), c.after);
    const bool set = c.arrows_left_set;
    EXPECT_EQ(kbc::up != 0, c.up && set);
    EXPECT_EQ(kbc::down != 0, c.down && set);
    EXPECT_EQ(kbc::left != 0, c.left && set);
    EXPECT_EQ(kbc::right != 0, c.right && set);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyTable,
    ::testing::Values(KeyCase {"MoveBy5Up", 0, 0, 0, 0, 1, 0, 0, 0, {100, 95, 50, 50}, false},
        KeyCase {"MoveBy5Down", 0, 0, 0, 0, 0, 1, 0, 0, {100, 105, 50, 50}, false},
        KeyCase {"MoveBy5Left", 0, 0, 0, 0, 0, 0, 1, 0, {95, 100, 50, 50}, false},
        KeyCase {"MoveBy5Right", 0, 0, 0, 0, 0, 0, 0, 1, {105, 100, 50, 50}, false},
        KeyCase {"RightShiftMovesBy1", 1, 0, 0, 0, 1, 0, 1, 0, {99, 99, 50, 50}, false},
        KeyCase {"RightShiftDownRight", 1, 0, 0, 0, 0, 1, 0, 1, {101, 101, 50, 50}, false},
        KeyCase {"LeftShiftSizesBy1", 0, 1, 0, 0, 1, 0, 0, 1, {100, 100, 51, 49}, false},
        KeyCase {"LeftShiftDownLeft", 0, 1, 0, 0, 0, 1, 1, 0, {100, 100, 49, 51}, false},
        KeyCase {"CtrlSizesBy5", 0, 0, 1, 0, 0, 1, 0, 1, {100, 100, 55, 55}, false},
        KeyCase {"CtrlUpLeft", 0, 0, 1, 0, 1, 0, 1, 0, {100, 100, 45, 45}, false},
        // Up and down in one turn cancel out; each arrow acts once.
        KeyCase {"AllArrows", 0, 0, 0, 0, 1, 1, 1, 1, {100, 100, 50, 50}, false},
        KeyCase {"AltIsIgnored", 0, 0, 0, 1, 0, 0, 0, 1, {105, 100, 50, 50}, false},
        KeyCase {"AltWithCtrl", 0, 0, 1, 1, 0, 0, 0, 1, {100, 100, 55, 50}, false},
        // Combinations the table does not list: nothing acts, flags stay.
        KeyCase {"BothShifts", 1, 1, 0, 0, 1, 1, 1, 1, {100, 100, 50, 50}, true},
        KeyCase {"LeftShiftAndCtrl", 0, 1, 1, 0, 0, 0, 0, 1, {100, 100, 50, 50}, true},
        KeyCase {"RightShiftAndCtrl", 1, 0, 1, 0, 1, 0, 0, 0, {100, 100, 50, 50}, true},
        KeyCase {"AllThree", 1, 1, 1, 0, 0, 1, 0, 0, {100, 100, 50, 50}, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// An arrow held under an unlisted combination acts at once when a modifier
// is let go, under the new row.
TEST_F(KeyTable, AStillSetArrowActsWhenTheModifiersChange)
{
    kbc::r_shift = 1;
    kbc::l_shift = 1;
    kbc::right = 1;
    grabcel_key_tests();
    EXPECT_EQ(box(), (Box {100, 100, 50, 50}));
    kbc::r_shift = 0;
    grabcel_key_tests();
    EXPECT_EQ(box(), (Box {100, 100, 51, 50}));
    EXPECT_EQ(kbc::right, 0);
}

// Nothing limits the box: sizes go negative and positions wrap in 16 bits.
TEST_F(KeyTable, StepsAreSixteenBitArithmetic)
{
    set_box({32765, -32766, 2, 50});
    kbc::right = 1;
    kbc::up = 1;
    grabcel_key_tests();
    EXPECT_EQ(box(), (Box {-32766, 32765, 2, 50}));
    kbc::ctrl = 1;
    kbc::left = 1;
    grabcel_key_tests();
    EXPECT_EQ(box(), (Box {-32766, 32765, -3, 50}));
}

} // namespace
} // namespace celkit::test
