// The failure shape: a failure stays a failure whatever its text.
#include <gtest/gtest.h>

#include "base/result.h"

namespace celkit::test {
namespace {

using celkit::Result;

TEST(Result, AFailureIsNeverMistakenForASuccess)
{
    EXPECT_TRUE(Result {}.ok());
    EXPECT_EQ(Result {}.why(), "");
    const Result told = Result::failure("ends at byte 3, before its height");
    EXPECT_FALSE(told.ok());
    EXPECT_EQ(told.why(), "ends at byte 3, before its height");
    // An empty reason (an errno text that came out empty) still fails.
    const Result silent = Result::failure("");
    EXPECT_FALSE(silent.ok());
    EXPECT_EQ(silent.why(), "failed, no reason given");
    EXPECT_EQ(told.prefixed("frame 2 at offset 9: ").why(),
        "frame 2 at offset 9: ends at byte 3, before its height");
    EXPECT_TRUE(Result {}.prefixed("frame 2: ").ok());
}

} // namespace
} // namespace celkit::test
