// The expansion of a data area into the 65535-byte picture buffer, for a
// picture of long runs and one of noise, beside memset and memcpy of the
// same 65535 bytes measured in the same run.  Bytes per second are output
// bytes.
//
// Every buffer here starts on a page of its own, so the expansion and its
// yardsticks meet the same placement.  Two heap blocks of 65535 bytes would
// lie 16 bytes apart modulo 4 KiB, where a processor may stall loads that
// seem to hit the stores just made (4K aliasing): the yardstick would then
// measure the placement, not the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "svga/pcx2mem.h"

namespace {

constexpr std::size_t kOut = kPictureBufferBytes;
constexpr std::align_val_t kPage {4096};

struct PageFree {
    void operator()(uchar* p) const { ::operator delete[](p, kPage); }
};
using PageBytes = std::unique_ptr<uchar[], PageFree>;

// `bytes` bytes of `value` from the start of a page.
PageBytes page_bytes(std::size_t bytes, uchar value)
{
    PageBytes block(static_cast<uchar*>(::operator new[](bytes, kPage)));
    std::memset(block.get(), value, bytes);
    return block;
}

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
    const PageBytes in = page_bytes(data.size(), 0);
    std::memcpy(in.get(), data.data(), data.size());
    const PageBytes out = page_bytes(kOut, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pcx_expand(in.get(), data.size(), out.get(), kOut));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kOut));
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
    const PageBytes out = page_bytes(kOut, 0);
    uchar v = 0;
    for (auto _ : state) {
        std::memset(out.get(), ++v, kOut);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kOut));
}

void BM_Memcpy(benchmark::State& state)
{
    const PageBytes in = page_bytes(kOut, 7);
    const PageBytes out = page_bytes(kOut, 0);
    for (auto _ : state) {
        std::memcpy(out.get(), in.get(), kOut);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kOut));
}

BENCHMARK(BM_Expand_LongRuns);
BENCHMARK(BM_Expand_Noise);
BENCHMARK(BM_Memset);
BENCHMARK(BM_Memcpy);

} // namespace
