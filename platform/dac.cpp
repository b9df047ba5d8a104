// The colour table: written by the program through the ports or the block
// service, read whole by the display on its own thread.  Every byte is a
// relaxed atomic, so a reader sees each entry's components as some recent
// value and never a torn byte; a frame may show a table part-way through a
// load, as a real adapter does between retraces.
#include "platform/dac.h"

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

void dac_snapshot(std::uint8_t out[kDacBytes])
{
    for (int i = 0; i < kDacBytes; ++i) {
        out[i] = g_table[i].load(std::memory_order_relaxed);
    }
}

} // namespace pc
