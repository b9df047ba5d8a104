// Scan-out: page 0 through the colour table into the window's 32-bit
// picture, beside memcpy of the same bytes, and the per-frame check for a
// change that an idle program costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/scanout.h"

namespace {

std::vector<std::uint8_t> noise_page()
{
    std::vector<std::uint8_t> page(pc::kPageBytes);
    std::mt19937 random(7);
    for (auto& b : page) {
        b = static_cast<std::uint8_t>(random());
    }
    return page;
}

void BM_ScanOut(benchmark::State& state)
{
    const auto page = noise_page();
    std::uint8_t dac[pc::kDacBytes];
    for (int i = 0; i < pc::kDacBytes; ++i) {
        dac[i] = static_cast<std::uint8_t>(i & 63);
    }
    std::uint32_t table[pc::kDacEntries];
    std::vector<std::uint32_t> out(pc::kPageBytes);
    for (auto _ : state) {
        pc::build_pixel_table(dac, table);
        pc::scan_out(page.data(), table, out.data(), 640 * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pc::kPageBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pc::kPageBytes);
}
BENCHMARK(BM_ScanOut);

// memcpy of `state.range(0)` bytes: the page (307,200) and the picture it
// becomes (1,228,800).
void BM_memcpy(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(bytes, 1);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_memcpy)->Arg(pc::kPageBytes)->Arg(pc::kPageBytes * 4);

// The window's per-frame look at an unchanged page: one pass of reads.
void BM_CaptureUnchanged(benchmark::State& state)
{
    const auto page = noise_page();
    std::vector<std::uint8_t> copy = page;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pc::capture_page(page.data(), copy.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pc::kPageBytes);
}
BENCHMARK(BM_CaptureUnchanged);

// A page that changed in its first byte: compare one block, copy the rest.
void BM_CaptureChanged(benchmark::State& state)
{
    auto page = noise_page();
    std::vector<std::uint8_t> copy = page;
    for (auto _ : state) {
        page[0] ^= 1;
        benchmark::DoNotOptimize(pc::capture_page(page.data(), copy.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pc::kPageBytes);
}
BENCHMARK(BM_CaptureChanged);

} // namespace
