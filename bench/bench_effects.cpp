// Speed of the fade and slide modes: the banked slide put beside the
// transparent fast put of the same sprite, and the per-pixel forms over the
// whole screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/svgakit.h"
#include "svga/fast.h"
#include "svga/pfade.h"
#include "svga/slide.h"

namespace {

constexpr std::int16_t kSpriteWidth = 256;
constexpr std::int16_t kSpriteHeight = 200;
constexpr std::int16_t kSpriteX
    = 130; // where the player puts its frames; rows 204 and 307 cross bank ends
constexpr std::int16_t kSpriteY = 130;

void screen_on()
{
    initSuperVGA();
    setSuperVGAMode(kMode640x480x256);
}

// A 256 x 200 sprite with half its pixels 0, at random.
const std::vector<std::uint8_t>& half_zero_sprite()
{
    static const std::vector<std::uint8_t> sprite = [] {
        std::vector<std::uint8_t> buff(static_cast<std::size_t>(kSpriteWidth) * kSpriteHeight);
        std::mt19937 random(20240229);
        for (std::uint8_t& p : buff) {
            const auto r = random();
            p = (r & 1) != 0 ? 0 : static_cast<std::uint8_t>(1 + (r >> 8) % 255);
        }
        return buff;
    }();
    return sprite;
}

template <void (*Put)(std::int16_t, std::int16_t, std::int16_t, std::int16_t, const std::uint8_t*)>
void BM_Sprite(benchmark::State& state)
{
    screen_on();
    const std::vector<std::uint8_t>& sprite = half_zero_sprite();
    for (auto _ : state) {
        Put(kSpriteX, kSpriteY, kSpriteWidth, kSpriteHeight, sprite.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sprite.size()));
}
BENCHMARK(BM_Sprite<PutSprite_Fast>)->Name("PutSprite_Fast/256x200_half_zero");
BENCHMARK(BM_Sprite<PutSprite_Slide_Fast>)->Name("PutSprite_Slide_Fast/256x200_half_zero");

void BM_BoxFill_FadeIn(benchmark::State& state)
{
    screen_on();
    for (auto _ : state) {
        BoxFill_FadeIn(0, 0, 640, 480);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_BoxFill_FadeIn)->Name("BoxFill_FadeIn/whole_screen")->Unit(benchmark::kMillisecond);

void BM_BoxFill_Slide(benchmark::State& state)
{
    screen_on();
    for (auto _ : state) {
        BoxFill_Slide(0, 0, 640, 480, 0x4B);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_BoxFill_Slide)->Name("BoxFill_Slide/whole_screen")->Unit(benchmark::kMillisecond);

} // namespace
