#include "platform/svgakit.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/dac.h"
#include "platform/machine.h"

std::int16_t curBank = 0;

namespace pc {

// The kit's way into the state and routines of its fast path.
struct KitAccess {
    static void show(std::uint8_t* window) { KitFastPath::window_ = window; }
    static std::int32_t page_first_bank() { return KitFastPath::page_first_bank_; }
    static void set_page_first_bank(std::int32_t bank) { KitFastPath::page_first_bank_ = bank; }
    // The routine setSuperVGAMode installs in putPixel.
    static auto routine() { return &KitFastPath::put_pixel_256; }
};

namespace {

// Video memory starts on a page boundary, as on the adapter: block moves
// into it then run at full speed whatever the alignment of their source.
constexpr std::align_val_t kVideoAlignment {4096};

struct AlignedFree {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, kVideoAlignment); }
};
using VideoBytes = std::unique_ptr<std::uint8_t[], AlignedFree>;

VideoBytes allocate_zeroed(std::size_t bytes)
{
    VideoBytes block(static_cast<std::uint8_t*>(::operator new[](bytes, kVideoAlignment)));
    std::memset(block.get(), 0, bytes);
    return block;
}

struct VideoState {
    VideoBytes memory; // kVideoBytes, page 0 first
    VideoBytes unmapped; // what a bank past the end shows
    bool graphics = false;
};

VideoState g_video;
BankObserver g_bank_observer = nullptr;

void select_bank(std::int16_t bank)
{
    curBank = bank;
    // A negative bank turns into 32768 or more: one compare for both ends.
    const auto unsigned_bank = static_cast<std::uint16_t>(bank);
    if (unsigned_bank < kVideoBanks && g_video.memory) {
        KitAccess::show(g_video.memory.get() + unsigned_bank * kBankBytes);
    } else {
        KitAccess::show(g_video.unmapped.get());
    }
    // Told last, once the window shows the bank: a tail call, no frame.
    if (g_bank_observer != nullptr) [[unlikely]] {
        g_bank_observer(bank);
    }
}

void clear_256()
{
    const std::int32_t first = KitAccess::page_first_bank();
    if (first >= 0 && first + kBanksPerPage <= static_cast<std::int32_t>(kVideoBanks)) {
        std::memset(g_video.memory.get() + static_cast<std::size_t>(first) * kBankBytes, 0,
            static_cast<std::size_t>(kBanksPerPage) * kBankBytes);
    }
}

void put_pixel_unset(std::int16_t, std::int16_t, std::int32_t) { }
void clear_unset() { }

} // namespace

std::uint8_t* KitFastPath::window_ = nullptr;
std::int32_t KitFastPath::page_first_bank_ = 0;

void KitFastPath::switch_and_put(std::int16_t bank, std::uint16_t offset, std::uint8_t color)
{
    select_bank(bank);
    window_[offset] = color;
}

void KitFastPath::put_pixel_256(std::int16_t x, std::int16_t y, std::int32_t color)
{
    put_pixel_in_line(x, y, color);
}

std::uint8_t* video_memory()
{
    return g_video.memory.get();
}

bool graphics_mode()
{
    return g_video.graphics;
}

void set_bank_observer(BankObserver observer)
{
    g_bank_observer = observer;
}

} // namespace pc

void (*putPixel)(std::int16_t, std::int16_t, std::int32_t) = pc::put_pixel_unset;
void (*clear)() = pc::clear_unset;

std::int16_t initSuperVGA()
{
    using namespace pc;
    if (!g_video.memory) {
        g_video.memory = allocate_zeroed(kVideoBytes);
        g_video.unmapped = allocate_zeroed(kBankBytes);
        select_bank(0);
    }
    return 1;
}

std::int16_t setSuperVGAMode(std::int16_t mode)
{
    using namespace pc;
    if (mode != kMode640x480x256) {
        return 0;
    }
    initSuperVGA();
    KitAccess::set_page_first_bank(0);
    select_bank(0);
    putPixel = KitAccess::routine();
    clear = clear_256;
    dac_load_bios_default();
    g_video.graphics = true;
    if (Host* h = host()) {
        h->on_mode_set();
    }
    return 1;
}

void restoreMode()
{
    using namespace pc;
    if (!g_video.graphics) {
        return;
    }
    if (Host* h = host()) {
        h->on_mode_restored();
    }
    g_video.graphics = false;
    putPixel = put_pixel_unset;
    clear = clear_unset;
}

void setBank(std::int16_t bank)
{
    pc::select_bank(bank);
}

void setActivePage(std::int16_t page)
{
    pc::KitAccess::set_page_first_bank(std::int32_t {page} * pc::kBanksPerPage);
}
