// Sprite: empty on construction, Clear, Move, and Load with its refusals.
#include <gtest/gtest.h>

#include <vector>

#include "common/pixcore.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Status = SpriteLoadReport::Status;

// Builds a sprite file in memory: width and height as 16-bit values, low byte first, then the
// pixels. pixel_bytes is separate from w * h so that a test can promise more pixels than it
// supplies.
Bytes sprite_file(std::int16_t w, std::int16_t h, std::size_t pixel_bytes)
{
    // 300 is 0x012C and gives 0x2C, 0x01; -1 gives 0xFF, 0xFF.
    Bytes b = {static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>((w >> 8) & 0xFF),
        static_cast<uint8_t>(h & 0xFF), static_cast<uint8_t>((h >> 8) & 0xFF)};
    for (std::size_t i = 0; i < pixel_bytes; ++i) {
        // Counting from 1 keeps the early pixels distinct from zero fill; the value wraps to 0 at
        // the 256th.
        b.push_back(static_cast<uint8_t>(i + 1));
    }
    return b;
}

class SpriteTest : public ::testing::Test {
protected:
    // Every call writes the same s.spr, so a returned path stands for the latest bytes only.
    std::string file(const Bytes& bytes)
    {
        write_bytes(dir / "s.spr", bytes);
        return (dir / "s.spr").string();
    }
    TempDir dir;
    Sprite sprite;
};

TEST_F(SpriteTest, LoadKeepsPositionAndReadsPixels)
{
    // The file carries no position, so a load must leave the one set here.
    sprite.Move(100, -5);
    sprite.Load(file(sprite_file(3, 2, 6)).c_str());
    EXPECT_EQ(sprite.x, 100);
    EXPECT_EQ(sprite.y, -5);
    EXPECT_EQ(sprite.xsize, 3);
    EXPECT_EQ(sprite.ysize, 2);
    ASSERT_NE(sprite.buff, nullptr);
    EXPECT_EQ(Bytes(sprite.buff, sprite.buff + 6), (Bytes {1, 2, 3, 4, 5, 6}));
    // Loading again replaces the pixels (the old buffer is released).
    sprite.Load(file(sprite_file(1, 1, 1)).c_str());
    EXPECT_EQ(sprite.xsize, 1);
    sprite.Clear();
    EXPECT_EQ(sprite.buff, nullptr);
    EXPECT_EQ(sprite.x, 0);
    EXPECT_EQ(sprite.xsize, 0);
    // Clearing a sprite that is already empty must do no harm.
    sprite.Clear();
}

TEST_F(SpriteTest, ShortFileReadsMissingBytesAsZero)
{
    // 4 x 2 promises 8 pixels and the file has 5, so 3 are missing.
    const SpriteLoadReport report = sprite.Load_Checked(file(sprite_file(4, 2, 5)).c_str());
    EXPECT_EQ(report.status, Status::loaded);
    EXPECT_EQ(report.missing_bytes, 3u);
    EXPECT_EQ(Bytes(sprite.buff, sprite.buff + 8), (Bytes {1, 2, 3, 4, 5, 0, 0, 0}));

    // Memory that held a picture before (the heap hands the block out
    // again) is cleared where the file ends early.
    sprite.Load(file(sprite_file(16, 16, 256)).c_str());
    sprite.Clear();
    EXPECT_EQ(sprite.Load_Checked(file(sprite_file(16, 16, 100)).c_str()).missing_bytes, 156u);
    // The full picture had 101 to 255 and a final 0 in these places, so stale bytes in a reused
    // block would show.
    EXPECT_EQ(Bytes(sprite.buff + 100, sprite.buff + 256), Bytes(156, 0));
}

TEST_F(SpriteTest, ZeroSizeLoads)
{
    EXPECT_EQ(sprite.Load_Checked(file(sprite_file(0, 50, 0)).c_str()).status, Status::loaded);
    EXPECT_EQ(sprite.ysize, 50);
}

TEST_F(SpriteTest, RefusesSizesItCannotHold)
{
    struct Case {
        Bytes bytes;
        const char* what;
    };
    // The signs need their own check, since -1 x -1 multiplies to a plausible 1 pixel. 90000 cut
    // to 16 bits would be 24464, so the product needs a wider type.
    const Case cases[] = {
        {sprite_file(-1, -1, 1), "sizes -1 x -1: a size is negative"},
        {sprite_file(10, -3, 0), "sizes 10 x -3: a size is negative"},
        {sprite_file(300, 300, 0), "300 x 300 is 90000 pixels, more than 65535"},
        {Bytes {0x05, 0x00}, "too short for a sprite file: 2 bytes, the sizes alone take 4"},
    };
    for (const Case& c : cases) {
        const SpriteLoadReport report = sprite.Load_Checked(file(c.bytes).c_str());
        EXPECT_EQ(report.status, Status::refused);
        EXPECT_EQ(report.what, c.what);
        EXPECT_EQ(sprite.buff, nullptr) << "the sprite is left as it was";
        EXPECT_EQ(sprite.xsize, 0);
    }
    // A folder opens for reading but holds no sprite file: not found.
    const SpriteLoadReport folder = sprite.Load_Checked(dir.path().string().c_str());
    EXPECT_EQ(folder.status, Status::cannot_open);
    EXPECT_EQ(folder.what, "cannot open: Is a directory");
}

TEST_F(SpriteTest, LoadEndsProgramOnMissingOrRefusedFile)
{
    const std::string missing = (dir / "none.spr").string();
    // EXPECT_EXIT runs the load in a child process, so the exit does not end the test; the empty
    // pattern accepts whatever is on standard error.
    EXPECT_EXIT(sprite.Load(missing.c_str()), ::testing::ExitedWithCode(1), "");
    const std::string big = file(sprite_file(300, 300, 0));
    EXPECT_EXIT(sprite.Load(big.c_str()), ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace celkit::test
