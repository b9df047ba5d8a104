// The SuperVGA kit: mode setting, banked video memory and the per-pixel
// drawing calls of the original display kit, emulated in memory.
//
// Video memory is 20 banks of 64 KiB (four pages of mode 0x101).  It is
// allocated by initSuperVGA, so a program that never sets a graphics mode
// never touches it.  The 64 KiB window (`pc::window()`) shows the bank last
// selected with setBank; a bank beyond video memory shows a scratch area, so
// no access through the window can reach memory outside video memory.
//
// Positions reach the kit unclipped, as on the original: a pixel whose
// address falls outside video memory is dropped.
#pragma once

#include <cstdint>

inline constexpr std::int16_t kMode640x480x256 = 0x101;

namespace pc {
inline constexpr std::uint32_t kBankBytes = 65536;
inline constexpr std::uint32_t kVideoBanks = 20;
inline constexpr std::uint32_t kVideoBytes = kBankBytes * kVideoBanks;
inline constexpr std::int16_t kBanksPerPage = 5;
inline constexpr std::int16_t kScreenWidth = 640;
inline constexpr std::int16_t kScreenHeight = 480;
inline constexpr std::uint32_t kPageBytes = 640u * 480u; // picture bytes of one page

// Start of video memory, or nullptr before initSuperVGA.
std::uint8_t* video_memory();
// True between setSuperVGAMode(0x101) and restoreMode.
bool graphics_mode();

// Called with the bank number on every selection of a bank (setBank, and
// putPixel when it switches); nullptr (the default) for none.  For tests
// that follow a transfer's bank walk.
using BankObserver = void (*)(std::int16_t bank);
void set_bank_observer(BankObserver observer);
} // namespace pc

// Prepares the kit.  Allocates video memory (zeroed) on first use.  Returns 1.
std::int16_t initSuperVGA();
// Sets `mode` (only 0x101 is known): page 0 active, bank 0 in the window,
// putPixel and clear filled in, and the colour table loaded with the video
// BIOS's default (dac_load_bios_default in platform/dac.h; colour 15 is
// white).  Video memory keeps what it held.  Returns 1 for 0x101, 0
// otherwise.
std::int16_t setSuperVGAMode(std::int16_t mode);
// Back to the text mode that was active before setSuperVGAMode.
void restoreMode();

// Filled by setSuperVGAMode.  putPixel stores the low 8 bits of `color` at
// (x, y) of the active page, switching the bank only when it differs from
// curBank.  clear sets every pixel of the active page to 0.
extern void (*putPixel)(std::int16_t x, std::int16_t y, std::int32_t color);
extern void (*clear)();

// Writes every pixel of the line from (x1, y1) to (x2, y2) once, through
// putPixel, visiting the same pixels as Line_Xor.
void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int32_t color);
// Draws `str` in the 8 x 16 font: set bits write `color`, clear bits leave
// the screen; 8 pixels per character, no wrap, no clipping.
void writeText(std::int16_t x, std::int16_t y, const char* str, std::int32_t color);
// The 8 x 16 character shapes: 256 codes x 16 bytes, bit 7 = leftmost column.
const std::uint8_t* getFontVec();

// Shows bank `bank` (64 KiB units from the start of video memory) in the
// window and records it in curBank.
void setBank(std::int16_t bank);
extern std::int16_t curBank;
// putPixel, line, writeText and clear address page `page` from now on.
void setActivePage(std::int16_t page);

namespace pc {

// The window at segment A000: 65536 bytes showing the bank in `curBank`.
inline std::uint8_t* window();

// One pixel exactly as `putPixel(x, y, color)`.  The library's per-pixel
// loops draw through this: while the kit's own routine is installed its
// store is made in line (the same steps, the same bank selections) instead
// of through the pointer, which costs more than the store itself.
inline void put_pixel(std::int16_t x, std::int16_t y, std::int32_t color);

// The kit's fast path: the state its putPixel reads on every pixel and the
// routines behind it.  Every name is private: only the two inline calls
// above and the kit itself (platform/svgakit.cpp, through KitAccess) reach
// them.  They are here, not out of line, because a call per pixel would
// cost more than the store it makes.
class KitFastPath {
    friend std::uint8_t* window();
    friend void put_pixel(std::int16_t x, std::int16_t y, std::int32_t color);
    friend struct KitAccess;

    static std::uint8_t* window_; // the bank in curBank
    // First bank of the active page, 5 * page.  A 16-bit page keeps it
    // within +-163,840, so sums with a page bank (at most 65,535) stay
    // inside 32 bits.
    static std::int32_t page_first_bank_;

    // putPixel's way when the pixel's bank is not in the window: selects
    // it, then stores.  Out of line, so that the common path needs no stack.
    [[gnu::cold]] static void switch_and_put(
        std::int16_t bank, std::uint16_t offset, std::uint8_t color);

    // The kit's putPixel of mode 0x101, the routine setSuperVGAMode installs.
    static void put_pixel_256(std::int16_t x, std::int16_t y, std::int32_t color);

    // Its body: one bank sum, one unsigned range compare and the compare
    // with curBank.  The address is y * 640 plus x taken as an unsigned
    // 16-bit value; the pixel's bank is its page bank plus the active page's
    // first bank, summed in 32 bits (no wrap, see page_first_bank_); a
    // negative sum turns into a huge unsigned value, so the one compare
    // keeps every store inside video memory.
    static void put_pixel_in_line(std::int16_t x, std::int16_t y, std::int32_t color)
    {
        const std::uint32_t address
            = static_cast<std::uint32_t>(static_cast<std::int32_t>(y) * kScreenWidth)
            + static_cast<std::uint16_t>(x);
        const std::int32_t bank = static_cast<std::int32_t>(address >> 16) + page_first_bank_;
        if (static_cast<std::uint32_t>(bank) >= kVideoBanks) [[unlikely]] {
            return; // outside video memory: nothing to store
        }
        const auto offset = static_cast<std::uint16_t>(address);
        if (bank != curBank) [[unlikely]] {
            switch_and_put(
                static_cast<std::int16_t>(bank), offset, static_cast<std::uint8_t>(color));
            return;
        }
        window_[offset] = static_cast<std::uint8_t>(color);
    }
};

inline std::uint8_t* window()
{
    return KitFastPath::window_;
}

inline void put_pixel(std::int16_t x, std::int16_t y, std::int32_t color)
{
    if (putPixel == &KitFastPath::put_pixel_256) [[likely]] {
        KitFastPath::put_pixel_in_line(x, y, color);
    } else {
        putPixel(x, y, color);
    }
}

} // namespace pc
