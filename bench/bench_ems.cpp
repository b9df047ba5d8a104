// Drawing and loading through expanded memory: Ani::Put_Ems of a 64 x 64
// frame beside PutSprite_Fast of the same frame from a plain buffer, and
// Ani::Load_Ems of 79 such frames beside a plain read of the same file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "common/ems2.h"
#include "common/pixcore.h"
#include "platform/emm.h"
#include "platform/svgakit.h"
#include "svga/fast.h"

namespace {

constexpr int kFrames = 79;
constexpr int kSide = 64;
constexpr std::size_t kFrameBytes = kSide * kSide;

// Frame f: random colours, half of them 0 (transparent).
std::vector<std::uint8_t> frame(int f)
{
    std::mt19937 gen(static_cast<unsigned>(f + 1));
    std::vector<std::uint8_t> v(kFrameBytes);
    for (auto& b : v) {
        b = (gen() & 1) != 0 ? static_cast<std::uint8_t>(gen() | 1) : 0;
    }
    return v;
}

// The 79-frame file, in memory-backed /dev/shm where there is one; removed
// when the benchmarks end.
struct AniFile {
    AniFile()
    {
        const std::filesystem::path dir = std::filesystem::exists("/dev/shm")
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
        path = (dir / ("celkit-bench-" + std::to_string(::getpid()) + ".ani")).string();
        std::ofstream out(path, std::ios::binary);
        const char header[2] = {static_cast<char>(kFrames), 0};
        out.write(header, 2);
        for (int f = 0; f < kFrames; ++f) {
            const char sizes[4] = {kSide, 0, kSide, 0};
            out.write(sizes, 4);
            const auto pixels = frame(f);
            out.write(reinterpret_cast<const char*>(pixels.data()), kFrameBytes);
        }
    }
    ~AniFile() { std::filesystem::remove(path); }
    AniFile(const AniFile&) = delete;
    AniFile& operator=(const AniFile&) = delete;
    std::string path;
};

const std::string& ani_path()
{
    static const AniFile file;
    return file.path;
}

// The screen set, a manager installed (mapping its pages in place, or
// copying them when `copy`) and 20 pages reserved.
void machine(bool copy = false)
{
    static const bool screen = [] {
        initSuperVGA();
        setSuperVGAMode(kMode640x480x256);
        return true;
    }();
    (void)screen;
    CloseEms();
    if (!pc::ems_installed() || pc::ems_maps_in_place() == copy) {
        pc::ems_install(
            pc::kEmsDefaultPages, copy ? pc::EmsMapping::copy : pc::EmsMapping::in_place);
    }
    SetEms(20);
}

// The mapping a benchmark's argument names: 0 in place, 1 copying.
const char* mapping_label(benchmark::State& state)
{
    return state.range(0) == 0 ? "in place" : "copying";
}

struct Loaded {
    explicit Loaded(bool copy = false)
    {
        machine(copy);
        ani.Load_Ems(ani_path().c_str());
    }
    ~Loaded()
    {
        ani.Clear();
        CloseEms();
    }
    Ani ani;
};

void BM_PutSprite_Fast_64x64(benchmark::State& state)
{
    machine();
    const auto pixels = frame(0);
    for (auto _ : state) {
        PutSprite_Fast(130, 130, kSide, kSide, pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PutSprite_Fast_64x64);

// `next(i)`: the frame of put i.
template <typename Next> void put_ems(benchmark::State& state, Next next)
{
    Loaded loaded(state.range(0) != 0);
    state.SetLabel(mapping_label(state));
    loaded.ani.Move(130, 130);
    std::int16_t i = 0;
    for (auto _ : state) {
        loaded.ani.Put_Ems(next(i));
        i = static_cast<std::int16_t>(i + 1 == kFrames ? 0 : i + 1);
        benchmark::ClobberMemory();
    }
}

// One frame again and again: its page stays mapped.
void BM_Put_Ems_64x64_same_frame(benchmark::State& state)
{
    put_ems(state, [](std::int16_t) { return std::int16_t {0}; });
}
BENCHMARK(BM_Put_Ems_64x64_same_frame)->Arg(0)->Arg(1);

// The frames in turn, as reelrun steps: a new page every fourth frame.
void BM_Put_Ems_64x64_frames_in_turn(benchmark::State& state)
{
    put_ems(state, [](std::int16_t i) { return i; });
}
BENCHMARK(BM_Put_Ems_64x64_frames_in_turn)->Arg(0)->Arg(1);

// Frames 0 and 4 in turn: a page mapped on every put, the worst case.
void BM_Put_Ems_64x64_new_page_each_put(benchmark::State& state)
{
    put_ems(state, [](std::int16_t i) { return static_cast<std::int16_t>((i & 1) * 4); });
}
BENCHMARK(BM_Put_Ems_64x64_new_page_each_put)->Arg(0)->Arg(1);

std::int64_t file_bytes()
{
    return static_cast<std::int64_t>(2 + kFrames * (4 + kFrameBytes));
}

void BM_Load_Ems_79_frames(benchmark::State& state)
{
    const std::string& path = ani_path();
    Ani ani;
    state.SetLabel(mapping_label(state));
    for (auto _ : state) {
        state.PauseTiming(); // fresh pages for each load: not part of it
        machine(state.range(0) != 0);
        state.ResumeTiming();
        ani.Load_Ems(path.c_str());
        benchmark::ClobberMemory();
    }
    ani.Clear();
    CloseEms();
    state.SetBytesProcessed(state.iterations() * file_bytes());
}
BENCHMARK(BM_Load_Ems_79_frames)->Arg(0)->Arg(1);

// Opening the file and reading its bytes into a buffer in one read.
void BM_read_79_frames(benchmark::State& state)
{
    const std::string& path = ani_path();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(file_bytes()));
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
        ::close(fd);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * file_bytes());
}
BENCHMARK(BM_read_79_frames);

} // namespace
