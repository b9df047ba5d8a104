// Frame names: counting up in place, as frames are named in turn, gives the
// same names as writing each number afresh, across every change of length.
#include <gtest/gtest.h>

#include <string>

#include "tools/common_console.h"

namespace celkit::test {
namespace {

TEST(FrameNames, InTurnMatchesEachNameMadeAfresh)
{
    FrameNames names("walk_", ".spr");
    for (int i = 0; i <= 10'001; ++i) {
        ASSERT_EQ(std::string(names(i)), "walk_" + std::to_string(i) + ".spr");
    }
}

TEST(FrameNames, OutOfTurnAndNegativeIndexes)
{
    FrameNames names("f", ".pcc");
    for (const int i : {5, 4, 99, 100, 7, -1, 0, 1, 2147483647, 9, 10, -2147483647 - 1}) {
        EXPECT_EQ(std::string(names(i)), "f" + std::to_string(i) + ".pcc") << i;
    }
}

// Zero-padded names (CELKIT_FRAME_DIGITS): in turn and afresh alike, a
// number longer than the padding keeps all its digits.
TEST(FrameNames, PaddedToTheFewestDigits)
{
    FrameNames names("cut_", ".pcc", 4);
    for (int i = 0; i <= 10'001; ++i) {
        const std::string digits = std::to_string(i);
        ASSERT_EQ(std::string(names(i)),
            "cut_" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits + ".pcc");
    }
    FrameNames wide("f", ".spr", 10);
    for (const auto& [index, name] : {std::pair {7, "f0000000007.spr"}, {0, "f0000000000.spr"},
             {2147483647, "f2147483647.spr"}, {99, "f0000000099.spr"}}) {
        EXPECT_EQ(std::string(wide(index)), name) << index;
    }
}

} // namespace
} // namespace celkit::test
