// The colour table: written by the program through the ports or the block
// service, read whole by the display on its own thread.  Every byte is a
// relaxed atomic, so a reader sees each entry's components as some recent
// value and never a torn byte; a frame may show a table part-way through a
// load, as a real adapter does between retraces.
#include "platform/dac.h"

#include <array>
#include <atomic>

#include "platform/dac_port.h"

namespace pc {
namespace {

std::atomic<std::uint8_t> g_table[kDacBytes];
// Byte position (entry * 3 + component) that the next 0x3C9 write loads.
std::atomic<int> g_write_position {0};

void store(int position, std::uint8_t value)
{
    g_table[position].store(static_cast<std::uint8_t>(value & 0x3F), std::memory_order_relaxed);
}

} // namespace

void dac_select(std::uint8_t entry)
{
    g_write_position.store(entry * 3, std::memory_order_relaxed);
}

void dac_write(std::uint8_t value)
{
    const int position = g_write_position.load(std::memory_order_relaxed);
    store(position, value);
    g_write_position.store((position + 1) % kDacBytes, std::memory_order_relaxed);
}

void dac_set_block(int first, int count, const std::uint8_t* table)
{
    for (int k = 0; k < count; ++k) {
        const int entry = (first + k) & 0xFF;
        for (int c = 0; c < 3; ++c) {
            store(entry * 3 + c, table[k * 3 + c]);
        }
    }
}

namespace {

// The 16 colours of the 16-colour modes, as 6-bit red, green, blue.
constexpr std::uint8_t kSixteenColours[16][3]
    = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
        {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
        {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
        {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F}};
constexpr std::uint8_t kGreys[16] = {
    0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
// The five levels of each hue ring, lowest to highest, rings in order.
constexpr std::uint8_t kRingLevels[9][5] = {{0x00, 0x10, 0x1F, 0x2F, 0x3F},
    {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F}, {0x00, 0x07, 0x0E, 0x15, 0x1C},
    {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C}, {0x00, 0x04, 0x08, 0x0C, 0x10},
    {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
constexpr int kRingEntries = 24;
constexpr int kRingStepsPerSixth = 4;

// The level indices (0 lowest, 4 highest) of red, green and blue at
// position `p` of a ring: six sixths of four steps each, one component
// rising or falling while the other two stay at the top and the bottom.
std::array<int, 3> ring_levels(int p)
{
    const int k = p % kRingStepsPerSixth;
    switch (p / kRingStepsPerSixth) {
    case 0:
        return {k, 0, 4}; // blue to magenta
    case 1:
        return {4, 0, 4 - k}; // magenta to red
    case 2:
        return {4, k, 0}; // red to yellow
    case 3:
        return {4 - k, 4, 0}; // yellow to green
    case 4:
        return {0, 4, k}; // green to cyan
    default:
        return {0, 4 - k, 4}; // cyan to blue
    }
}

} // namespace

void dac_load_bios_default()
{
    std::uint8_t table[kDacBytes] = {}; // entries 248 to 255 stay black
    for (int e = 0; e < 16; ++e) {
        for (int c = 0; c < 3; ++c) {
            table[e * 3 + c] = kSixteenColours[e][c];
            table[(16 + e) * 3 + c] = kGreys[e];
        }
    }
    for (int ring = 0; ring < 9; ++ring) {
        for (int p = 0; p < kRingEntries; ++p) {
            const std::array<int, 3> levels = ring_levels(p);
            const int entry = 32 + ring * kRingEntries + p;
            for (int c = 0; c < 3; ++c) {
                table[entry * 3 + c] = kRingLevels[ring][levels[static_cast<std::size_t>(c)]];
            }
        }
    }
    dac_set_block(0, kDacEntries, table);
}

void dac_snapshot(std::uint8_t out[kDacBytes])
{
    for (int i = 0; i < kDacBytes; ++i) {
        out[i] = g_table[i].load(std::memory_order_relaxed);
    }
}

} // namespace pc
