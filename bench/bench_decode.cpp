// The expansion of a data area into the 65535-byte picture buffer, for a
// picture of long runs and one of noise, beside memset and memcpy of the
// same 65535 bytes measured in the same run.  Bytes per second are output
// bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "svga/pcx2mem.h"

namespace {

constexpr std::size_t kOut = kPictureBufferBytes;

// Runs of 63 pixels: two data bytes each.
std::vector<uchar> long_runs()
{
    std::vector<uchar> data;
    for (std::size_t out = 0; out < kOut; out += 63) {
        data.push_back(0xFF);
        data.push_back(static_cast<uchar>(out / 63));
    }
    return data;
}

// Random pixels, coded as a PCX writer would: one byte below 0xC0, a run of
// one for the rest, so about a quarter of the pixels cost two data bytes.
std::vector<uchar> noise()
{
    std::mt19937 rng(1);
    std::vector<uchar> data;
    for (std::size_t out = 0; out < kOut; ++out) {
        const auto v = static_cast<uchar>(rng());
        if (v >= 0xC0) {
            data.push_back(0xC1);
        }
        data.push_back(v);
    }
    return data;
}

void expand(benchmark::State& state, const std::vector<uchar>& data)
{
    std::vector<uchar> out(kOut);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pcx_expand(data.data(), data.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOut));
}

void BM_Expand_LongRuns(benchmark::State& state)
{
    expand(state, long_runs());
}

void BM_Expand_Noise(benchmark::State& state)
{
    expand(state, noise());
}

void BM_Memset(benchmark::State& state)
{
    std::vector<uchar> out(kOut);
    uchar v = 0;
    for (auto _ : state) {
        std::memset(out.data(), ++v, out.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOut));
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uchar> in(kOut, 7);
    std::vector<uchar> out(kOut);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), out.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOut));
}

BENCHMARK(BM_Expand_LongRuns);
BENCHMARK(BM_Expand_Noise);
BENCHMARK(BM_Memset);
BENCHMARK(BM_Memcpy);

} // namespace
