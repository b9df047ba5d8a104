// The kit's inline fast path: the bodies of pc::window and pc::put_pixel,
// and the kit state they read on every pixel.  Only platform/svgakit.h
// includes this file, and only the kit (platform/svgakit.cpp) touches
// pc::kit_internal; every other file goes through the calls svgakit.h
// declares.  They are inline because a call per pixel would cost more than
// the store it makes.
#pragma once

#include <cstdint>

#include "platform/svgakit.h"

namespace pc {
namespace kit_internal {

// The kit's own state that its putPixel reads on every pixel.
struct KitState {
    std::uint8_t* window = nullptr; // the bank in curBank
    // First bank of the active page, 5 * page.  A 16-bit page keeps it
    // within +-163,840, so sums with a page bank (at most 65,535) stay
    // inside 32 bits.
    std::int32_t page_first_bank = 0;
};
extern KitState g_kit;

// putPixel's way when the pixel's bank is not in the window: selects it,
// then stores.  Out of line, so that the common path needs no stack.
[[gnu::cold]] void switch_and_put(std::int16_t bank, std::uint16_t offset, std::uint8_t color);

// The kit's putPixel of mode 0x101, the routine setSuperVGAMode installs.
void put_pixel_256(std::int16_t x, std::int16_t y, std::int32_t color);

// Its body: one bank sum, one unsigned range compare and the compare with
// curBank.  The address is y * 640 plus x taken as an unsigned 16-bit
// value; the pixel's bank is its page bank plus the active page's first
// bank, summed in 32 bits (no wrap, see page_first_bank); a negative sum
// turns into a huge unsigned value, so the one compare keeps every store
// inside video memory.
inline void put_pixel_in_line(std::int16_t x, std::int16_t y, std::int32_t color)
{
    const std::uint32_t address
        = static_cast<std::uint32_t>(static_cast<std::int32_t>(y) * kScreenWidth)
        + static_cast<std::uint16_t>(x);
    const std::int32_t bank = static_cast<std::int32_t>(address >> 16) + g_kit.page_first_bank;
    if (static_cast<std::uint32_t>(bank) >= kVideoBanks) [[unlikely]] {
        return; // outside video memory: nothing to store
    }
    const auto offset = static_cast<std::uint16_t>(address);
    if (bank != curBank) [[unlikely]] {
        switch_and_put(static_cast<std::int16_t>(bank), offset, static_cast<std::uint8_t>(color));
        return;
    }
    g_kit.window[offset] = static_cast<std::uint8_t>(color);
}

} // namespace kit_internal

inline std::uint8_t* window()
{
    return kit_internal::g_kit.window;
}

inline void put_pixel(std::int16_t x, std::int16_t y, std::int32_t color)
{
    if (putPixel == &kit_internal::put_pixel_256) [[likely]] {
        kit_internal::put_pixel_in_line(x, y, color);
    } else {
        putPixel(x, y, color);
    }
}

} // namespace pc
