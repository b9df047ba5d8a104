// Scan-out: page 0 through the colour table into the window's 32-bit
// picture (at 1x and at the window's 2x), beside memcpy of the same bytes,
// and the look for a change that the window pays for each refresh, with the
// caches warm (the benchmark's loop) and cold (as in the window, which looks
// after tens of milliseconds of other work).
#include <benchmark/benchmark.h>
#include <emmintrin.h>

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

// Page 0 through the table at scale `state.range(0)`, the table built each
// frame, as the window does.
void BM_ScanOut(benchmark::State& state)
{
    const auto scale = static_cast<int>(state.range(0));
    const auto factor = static_cast<std::size_t>(scale);
    const auto page = noise_page();
    std::uint8_t dac[pc::kDacBytes];
    for (int i = 0; i < pc::kDacBytes; ++i) {
        dac[i] = static_cast<std::uint8_t>(i & 63);
    }
    std::uint32_t table[pc::kDacEntries];
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pc::kPageBytes) * factor * factor);
    for (auto _ : state) {
        pc::build_pixel_table(dac, table);
        pc::scan_out(page.data(), table, out.data(), 640 * 4 * factor, scale);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pc::kPageBytes);
    state.SetBytesProcessed(
        state.iterations() * static_cast<std::int64_t>(out.size() * sizeof(std::uint32_t)));
}
BENCHMARK(BM_ScanOut)->Arg(1)->Arg(2);

// memcpy of `state.range(0)` bytes, between buffers placed as the scan-out's:
// the page (307,200) and the pictures it becomes at 1x (1,228,800) and 2x
// (4,915,200).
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_memcpy)->Arg(pc::kPageBytes)->Arg(pc::kPageBytes * 4)->Arg(pc::kPageBytes * 16);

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

// Drops every line of `bytes` at `p` from every cache level.
void flush(const std::uint8_t* p, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; i += 64) {
        _mm_clflush(p + i);
    }
    _mm_mfence();
}

// As the window meets it: neither the page nor its copy in any cache.
void BM_CaptureUnchanged_Cold(benchmark::State& state)
{
    const auto page = noise_page();
    std::vector<std::uint8_t> copy = page;
    for (auto _ : state) {
        state.PauseTiming();
        flush(page.data(), page.size());
        flush(copy.data(), copy.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(pc::capture_page(page.data(), copy.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pc::kPageBytes);
}
BENCHMARK(BM_CaptureUnchanged_Cold);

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
