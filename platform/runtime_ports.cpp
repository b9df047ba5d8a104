// Port I/O and the interrupt mask: the keyboard's data port, the interrupt
// controller's command port, the colour table's ports; disable and enable
// hold the keyboard interrupt off and let it in again.
#include "platform/dac_port.h"
#include "platform/keyboard_internal.h"
#include "platform/runtime.h"

namespace {

constexpr std::uint16_t kKeyboardDataPort = 0x60;
constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
constexpr std::uint16_t kDacDataPort = 0x3C9;

} // namespace

std::uint8_t inportb(std::uint16_t port)
{
    return port == kKeyboardDataPort ? pc::keyboard_latch() : 0xFF;
}

void outportb(std::uint16_t port, std::uint8_t value)
{
    switch (port) {
    case kDacWriteIndexPort:
        pc::dac_select(value);
        break;
    case kDacDataPort:
        pc::dac_write(value);
        break;
    default:
        break; // 0x20 (end of interrupt) and the rest: accepted, no effect
    }
}

// On the delivery thread (inside the routine) interrupts are already off, so
// the routine's own disable/enable pair changes nothing.
void disable()
{
    if (pc::in_vector9_routine()) {
        return;
    }
    std::unique_lock lock(pc::kb().mutex);
    pc::kb().masked = true;
    pc::kb().changed.wait(lock, [] { return !pc::kb().delivering; });
}

void enable()
{
    if (pc::in_vector9_routine()) {
        return;
    }
    {
        std::lock_guard lock(pc::kb().mutex);
        pc::kb().masked = false;
    }
    pc::kb().work.notify_all();
}
