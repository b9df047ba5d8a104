// A fresh screen and a fresh expanded-memory manager for the sprite and
// animation objects, with writers of sprite and animation files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/screen_fixture.h"
#include "tests/support/tempdir.h"

namespace celkit::test {

using Bytes = std::vector<std::uint8_t>;

// The pixel (x, y) of frame `frame`: never 0 at (0, 0), 0 on every fifth
// pixel otherwise (to show transparency), and different for every frame.
std::uint8_t pattern(int frame, int x, int y);

// A sprite record: the sizes, then the pattern's pixels (frame `frame`),
// cut to `pixel_bytes` when given.
Bytes sprite_record(std::int16_t w, std::int16_t h, int frame = 0, long pixel_bytes = -1);
// The frame's pixels alone.
Bytes frame_pixels(std::int16_t w, std::int16_t h, int frame);
// An animation file: the count, then `count` records of w x h.
Bytes ani_file(std::int16_t count, std::int16_t w, std::int16_t h);

// The child's standard output goes to standard error, where a death test
// looks for the message.
void stdout_to_stderr();

class ObjectsTest : public ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs a manager of `pages` pages in place of the test's own (20).
    static void install(std::uint16_t pages);
    // Writes `bytes` to `name` in the test's folder; its path.
    std::string file(const std::string& name, const Bytes& bytes) const;

    TempDir dir_;
};

// The messages of the program's end: the statement ends with status 1 and
// this text on the console.
#define EXPECT_ENDS_WITH_MESSAGE(statement, regex)                                                 \
    EXPECT_EXIT(                                                                                   \
        {                                                                                          \
            stdout_to_stderr();                                                                    \
            statement;                                                                             \
        },                                                                                         \
        ::testing::ExitedWithCode(1), regex)

} // namespace celkit::test
