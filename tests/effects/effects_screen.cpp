/*
 * The drawing runs between a copy of video memory and a comparison with it: the copy gives the
 * caller's rule each pixel's old value and shows whether bytes past the picture moved. Nothing
 * here resets the screen, so a test fills it first, and a second check starts from what the first
 * left.
 */
#include "tests/effects/effects_screen.h"

#include <cstring>

#include "platform/svgakit.h"

namespace celkit::test {

void EffectTest::fill_all_indices()
{
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x) {
            // The cast wraps the sum: x = 100, y = 0 gives 300, stored as 44.
            at(x, y) = static_cast<std::uint8_t>(x * 3 + y * 5);
        }
    }
}

::testing::AssertionResult EffectTest::draws(const std::function<void()>& draw, const Want& want)
{
    const std::uint8_t* video = pc::video_memory();
    const std::vector<std::uint8_t> before(video, video + pc::kVideoBytes);
    draw();
    int wrong = 0;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x);
            const std::uint8_t expected = want(x, y, before[i]);
            // The count rises only on a mismatch, because && stops early; the first one alone
            // writes the message.
            if (video[i] != expected && wrong++ == 0) {
                result = ::testing::AssertionFailure()
                    << "(" << x << ", " << y << ") was " << int {before[i]} << ", holds "
                    << int {video[i]} << ", want " << int {expected};
            }
        }
    }
    if (wrong > 0) {
        return result << " (" << wrong << " pixels wrong)";
    }
    if (std::memcmp(video + pc::kPageBytes, before.data() + pc::kPageBytes,
            pc::kVideoBytes - pc::kPageBytes)
        != 0) {
        return ::testing::AssertionFailure() << "video memory beyond page 0's picture changed";
    }
    return result;
}

std::uint8_t repeat(const Step& step, std::uint8_t value, int n)
{
    // Each step works on the last result, so three fade-in steps take 0x47 to 0x44, 0x41, then
    // 0x40. With n = 0, as for pixels off an outline, the value comes back unchanged.
    for (int i = 0; i < n; ++i) {
        value = step(value);
    }
    return value;
}

} // namespace celkit::test
