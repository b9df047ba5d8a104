// grabcel: the full-screen loader of a 640 x 480 picture (from a file in
// /dev/shm) straight into banked video memory, beside the plain expansion of
// the same data area into a buffer; and one turn of the box loop (erase,
// the sixteen key tests, draw) with no key held.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/pcx.h"
#include "fileio/pcxwrite.h"
#include "platform/svgakit.h"
#include "svga/pcx2mem.h"
#include "tools/grabcel.h"

namespace {

constexpr std::size_t kPixels = 640 * 480;

// A picture like the title art: horizontal bands of one colour with noise
// patches, so both long runs and single pixels occur.
PcxPicture picture(bool noisy)
{
    std::mt19937 rng(3);
    PcxPicture p;
    p.width = 640;
    p.height = 480;
    p.pixels.resize(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        const std::size_t y = i / 640;
        p.pixels[i] = noisy ? static_cast<uchar>(rng()) : static_cast<uchar>(16 + y / 30);
    }
    return p;
}

// The picture written to /dev/shm, removed when the benchmark ends.
class ShmPicture {
public:
    explicit ShmPicture(bool noisy)
        : path_("/dev/shm/celkit-bench-grabcel-" + std::to_string(::getpid()) + ".pcx")
    {
        std::string error;
        pcx_write_file(path_, picture(noisy), error);
        bytes_ = pcx_file_bytes(picture(noisy));
    }
    ~ShmPicture() { ::unlink(path_.c_str()); }
    ShmPicture(const ShmPicture&) = delete;
    ShmPicture& operator=(const ShmPicture&) = delete;

    const std::string& path() const { return path_; }
    // The data area: after the header, before the marker and palette.
    std::vector<uchar> data() const { return {bytes_.begin() + 128, bytes_.end() - 769}; }

private:
    std::string path_;
    std::vector<uchar> bytes_;
};

void load_put(benchmark::State& state, bool noisy)
{
    initSuperVGA();
    setSuperVGAMode(kMode640x480x256);
    const ShmPicture file(noisy);
    for (auto _ : state) {
        LoadPutPcx(file.path().c_str());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
    restoreMode();
}

void expand_plain(benchmark::State& state, bool noisy)
{
    const std::vector<uchar> data = ShmPicture(noisy).data();
    std::vector<uchar> out(kPixels);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pcx_expand(data.data(), data.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPixels));
}

void BM_LoadPutPcx_Bands(benchmark::State& state)
{
    load_put(state, false);
}
void BM_PcxExpand_Bands(benchmark::State& state)
{
    expand_plain(state, false);
}
void BM_LoadPutPcx_Noise(benchmark::State& state)
{
    load_put(state, true);
}
void BM_PcxExpand_Noise(benchmark::State& state)
{
    expand_plain(state, true);
}

// One turn of the box loop, the box at (100, 100) 50 x 50, no key held.
void BM_GrabcelTurn(benchmark::State& state)
{
    initSuperVGA();
    setSuperVGAMode(kMode640x480x256);
    Cursor_X = 100;
    Cursor_Y = 100;
    Box_Xsize = 50;
    Box_Ysize = 50;
    for (auto _ : state) {
        grabcel_turn();
        benchmark::ClobberMemory();
    }
    restoreMode();
}

BENCHMARK(BM_LoadPutPcx_Bands);
BENCHMARK(BM_PcxExpand_Bands);
BENCHMARK(BM_LoadPutPcx_Noise);
BENCHMARK(BM_PcxExpand_Noise);
BENCHMARK(BM_GrabcelTurn);

} // namespace
