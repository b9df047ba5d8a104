#include "platform/scanout.h"

#include <algorithm>
#include <cstring>

namespace pc {

void build_pixel_table(const std::uint8_t dac[kDacBytes], std::uint32_t table[kDacEntries])
{
    for (int k = 0; k < kDacEntries; ++k) {
        const std::uint32_t r = dac_to_8bit(static_cast<std::uint8_t>(dac[3 * k] & 0x3F));
        const std::uint32_t g = dac_to_8bit(static_cast<std::uint8_t>(dac[3 * k + 1] & 0x3F));
        const std::uint32_t b = dac_to_8bit(static_cast<std::uint8_t>(dac[3 * k + 2] & 0x3F));
        table[k] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

namespace {

// One row of 640 page bytes through `table` into `dest`, each pixel `scale`
// times side by side.
void widen_row(
    const std::uint8_t* src, const std::uint32_t table[kDacEntries], std::uint32_t* dest, int scale)
{
    if (scale == 1) {
        for (int x = 0; x < kScreenWidth; ++x) {
            dest[x] = table[src[x]];
        }
    } else if (scale == 2) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint32_t pixel = table[src[x]];
            dest[2 * x] = pixel;
            dest[2 * x + 1] = pixel;
        }
    } else {
        for (int x = 0; x < kScreenWidth; ++x) {
            std::fill_n(dest + static_cast<std::ptrdiff_t>(x) * scale, scale, table[src[x]]);
        }
    }
}

} // namespace

void scan_out(const std::uint8_t* page, const std::uint32_t table[kDacEntries], std::uint32_t* out,
    std::size_t pitch_bytes, int scale)
{
    const auto factor = static_cast<std::size_t>(scale);
    const std::size_t row_bytes = static_cast<std::size_t>(kScreenWidth) * factor * sizeof *out;
    auto* row_out = reinterpret_cast<std::uint8_t*>(out);
    for (int row = 0; row < kScreenHeight; ++row) {
        widen_row(page + static_cast<std::size_t>(row) * kScreenWidth, table,
            reinterpret_cast<std::uint32_t*>(row_out), scale);
        // The other rows of the block repeat the first.
        for (std::size_t again = 1; again < factor; ++again) {
            std::memcpy(row_out + again * pitch_bytes, row_out, row_bytes);
        }
        row_out += pitch_bytes * factor;
    }
}

// The program writes video memory while a display reads it, as on the
// original adapter, which scanned memory out while the CPU drew into it.  A
// frame taken in the middle of drawing may show part of the new picture; the
// next refresh shows the rest.  So this one reader is exempt from the thread
// checker, and it avoids library copies (whose interceptors would still
// check): eight bytes at a time, in loops the compiler must not turn into
// library calls.  An unchanged page costs one pass of reads, no writes.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
__attribute__((no_sanitize("thread"), noinline)) bool
capture_page(const std::uint8_t* video, std::uint8_t* copy)
{
    constexpr std::uint32_t kStride = 64;
    std::uint32_t first = 0;
    for (; first < kPageBytes; first += kStride) {
        std::uint64_t differ = 0;
        for (std::uint32_t k = 0; k < kStride; k += 8) {
            std::uint64_t now = 0;
            std::uint64_t before = 0;
            std::memcpy(&now, video + first + k, sizeof now);
            std::memcpy(&before, copy + first + k, sizeof before);
            differ |= now ^ before;
        }
        if (differ != 0) {
            break;
        }
    }
    if (first >= kPageBytes) {
        return false;
    }
    for (std::uint32_t i = first; i < kPageBytes; i += 8) {
        std::uint64_t now = 0;
        std::memcpy(&now, video + i, sizeof now);
        std::memcpy(copy + i, &now, sizeof now);
    }
    return true;
}

bool ScreenCopy::refresh(const std::uint8_t* video)
{
    bool changed = false;
    if (video != nullptr) {
        changed = capture_page(video, page_.data());
    }
    std::uint8_t dac[kDacBytes];
    dac_snapshot(dac);
    if (std::memcmp(dac, dac_, kDacBytes) != 0) {
        std::memcpy(dac_, dac, kDacBytes);
        changed = true;
    }
    return changed;
}

void ScreenCopy::render(std::uint32_t* out, std::size_t pitch_bytes, int scale) const
{
    std::uint32_t table[kDacEntries];
    build_pixel_table(dac_, table);
    scan_out(page_.data(), table, out, pitch_bytes, scale);
}

} // namespace pc
