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

} // namespace
} // namespace celkit::test
