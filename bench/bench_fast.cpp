// The block transfers and the per-pixel path on the whole 640 x 480 screen,
// each beside memcpy or memset of the same 307,200 bytes, to or from the
// same places, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"
#include "svga/fast.h"

namespace {

constexpr std::size_t kScreen = pc::kPageBytes;

void screen_mode()
{
    initSuperVGA();
    setSuperVGAMode(kMode640x480x256);
}

std::vector<std::uint8_t> noise(bool half_zero)
{
    std::mt19937 gen(7);
    std::vector<std::uint8_t> v(kScreen);
    for (auto& b : v) {
        b = static_cast<std::uint8_t>(gen() | 1);
        if (half_zero && (gen() & 1) != 0) {
            b = 0;
        }
    }
    return v;
}

void bytes(benchmark::State& state)
{
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kScreen));
}

// The yardsticks copy and fill with the same placement as the transfers:
// into (or out of) video memory itself, page-aligned, from (or into) a heap
// buffer like theirs.  PutImage_Fast and GetImage_Fast of the whole screen
// are one memcpy each, so they measure about 1x of these.
void BM_memcpy_to_video(benchmark::State& state)
{
    screen_mode();
    const auto src = noise(false);
    for (auto _ : state) {
        std::memcpy(pc::video_memory(), src.data(), kScreen);
        benchmark::ClobberMemory();
    }
    bytes(state);
}
BENCHMARK(BM_memcpy_to_video);

void BM_memcpy_from_video(benchmark::State& state)
{
    screen_mode();
    std::vector<std::uint8_t> dst(kScreen);
    for (auto _ : state) {
        std::memcpy(dst.data(), pc::video_memory(), kScreen);
        benchmark::ClobberMemory();
    }
    bytes(state);
}
BENCHMARK(BM_memcpy_from_video);

void BM_memset_video(benchmark::State& state)
{
    screen_mode();
    std::uint8_t c = 0;
    for (auto _ : state) {
        std::memset(pc::video_memory(), ++c, kScreen);
        benchmark::ClobberMemory();
    }
    bytes(state);
}
BENCHMARK(BM_memset_video);

void BM_PutImage_Fast(benchmark::State& state)
{
    screen_mode();
    const auto src = noise(false);
    for (auto _ : state) {
        PutImage_Fast(0, 0, 640, 480, src.data());
        benchmark::ClobberMemory();
    }
    bytes(state);
}
BENCHMARK(BM_PutImage_Fast);

void BM_GetImage_Fast(benchmark::State& state)
{
    screen_mode();
    std::vector<std::uint8_t> dst(kScreen);
    for (auto _ : state) {
        GetImage_Fast(0, 0, 640, 480, dst.data());
        benchmark::ClobberMemory();
    }
    bytes(state);
}
BENCHMARK(BM_GetImage_Fast);

void BM_BoxFill_Fast(benchmark::State& state)
{
    screen_mode();
    std::uint8_t c = 0;
    for (auto _ : state) {
        BoxFill_Fast(0, 0, 640, 480, ++c);
        benchmark::ClobberMemory();
    }
    bytes(state);
}
BENCHMARK(BM_BoxFill_Fast);

// A full-screen sprite with half its pixels 0, at random.
void BM_PutSprite_Fast(benchmark::State& state)
{
    screen_mode();
    const auto src = noise(true);
    for (auto _ : state) {
        PutSprite_Fast(0, 0, 640, 480, src.data());
        benchmark::ClobberMemory();
    }
    bytes(state);
}
BENCHMARK(BM_PutSprite_Fast);

// The per-pixel path: 307,200 putPixel calls through the kit.
void BM_ClearScreen(benchmark::State& state)
{
    screen_mode();
    std::uint8_t c = 0;
    for (auto _ : state) {
        ClearScreen(++c);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kScreen));
}
BENCHMARK(BM_ClearScreen);

} // namespace
