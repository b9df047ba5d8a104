/*
 * Builds animation files in memory from a computed pixel pattern and gives each test a fresh
 * screen and page manager. Tests recompute the same pattern to know what a loaded or drawn frame
 * must hold, so pattern is the single source for both sides. Sizes and counts are written low byte
 * first, with the pixels following row by row.
 */
#include "tests/objects/objects_fixture.h"

#include <unistd.h>

#include "common/ems2.h"
#include "platform/emm.h"

namespace celkit::test {

std::uint8_t pattern(int frame, int x, int y)
{
    const int i = x + 7 * y;
    // Scatters zero bytes through the frame, for example at (5, 0) and at (3, 1), where i is 10.
    // Pixel (0, 0) is exempt so that it can identify the frame.
    if (i != 0 && i % 5 == 0) {
        return 0;
    }
    // Adding 1 after the remainder keeps the value in 1 to 255, so zeros come only from the rule
    // above.
    return static_cast<std::uint8_t>(1 + (frame * 37 + x * 3 + y * 11) % 255);
}

Bytes frame_pixels(std::int16_t w, std::int16_t h, int frame)
{
    Bytes b;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            b.push_back(pattern(frame, x, y));
        }
    }
    return b;
}

Bytes sprite_record(std::int16_t w, std::int16_t h, int frame, long pixel_bytes)
{
    Bytes b = {static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>((w >> 8) & 0xFF),
        static_cast<std::uint8_t>(h & 0xFF), static_cast<std::uint8_t>((h >> 8) & 0xFF)};
    // A size of zero or less yields the bare four-byte header. A negative pixel_bytes means all
    // pixels; otherwise it cuts the record short and must not exceed w * h.
    if (w > 0 && h > 0) {
        const Bytes pixels = frame_pixels(w, h, frame);
        b.insert(
            b.end(), pixels.begin(), pixel_bytes < 0 ? pixels.end() : pixels.begin() + pixel_bytes);
    }
    return b;
}

Bytes ani_file(std::int16_t count, std::int16_t w, std::int16_t h)
{
    Bytes b = {static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)};
    for (int f = 0; f < count; ++f) {
        const Bytes record = sprite_record(w, h, f);
        b.insert(b.end(), record.begin(), record.end());
    }
    return b;
}

// Points descriptor 1 at standard error, so that text a program prints to standard output reaches
// death tests, which match standard error only.
void stdout_to_stderr()
{
    ::dup2(2, 1);
}

void ObjectsTest::SetUp()
{
    ScreenTest::SetUp();
    install(20);
}

void ObjectsTest::TearDown()
{
    // The pages go back while the manager is still installed; only then is it removed.
    CloseEms();
    pc::ems_remove();
    ScreenTest::TearDown();
}

void ObjectsTest::install(std::uint16_t pages)
{
    ASSERT_TRUE(pc::ems_install(pages));
}

std::string ObjectsTest::file(const std::string& name, const Bytes& bytes) const
{
    write_bytes(dir_ / name, bytes);
    return (dir_ / name).string();
}

} // namespace celkit::test
