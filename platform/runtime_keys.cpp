// Console key input of the run-time library: getch and kbhit, read from the
// BIOS key buffer that the vector 9 routine fills.  Program thread only.
#include "platform/keyboard_internal.h"
#include "platform/runtime.h"

namespace pc {
namespace {

// The scan code that follows the 0 of an extended key, for the next getch;
// -1 when none is left.
int g_pending_scan = -1;

// Takes the oldest key of the buffer; the caller holds the lock.
std::uint16_t pop_key()
{
    const std::uint16_t key = kb().keys[kb().key_head];
    kb().key_head = (kb().key_head + 1) % kBiosBufferKeys;
    --kb().key_count;
    kb().changed.notify_all();
    return key;
}

// Waits for a key or an interrupt; returns the key, or -1 for Esc.
// Without a delivery thread nothing can arrive, so an empty buffer gives Esc
// at once instead of a hang.
int wait_for_key()
{
    std::unique_lock lock(kb().mutex);
    bool told = false;
    while (kb().key_count == 0 && !kb().interrupt && !kb().closed && kb().running) {
        if (!told) {
            kb().waiting = true;
            kb().changed.notify_all();
            lock.unlock();
            tell_host_waiting(true);
            lock.lock();
            told = true;
            continue;
        }
        kb().changed.wait(lock);
    }
    kb().waiting = false;
    int key = -1;
    if (kb().interrupt) {
        kb().interrupt = false;
    } else if (kb().key_count > 0) {
        key = pop_key();
    }
    lock.unlock();
    if (told) {
        tell_host_waiting(false);
    }
    return key;
}

} // namespace

void drop_pending_scan()
{
    g_pending_scan = -1;
}

} // namespace pc

int getch()
{
    if (pc::g_pending_scan >= 0) {
        const int scan = pc::g_pending_scan;
        pc::g_pending_scan = -1;
        return scan;
    }
    const int key = pc::wait_for_key();
    if (key < 0) {
        return 0x1B;
    }
    const int ascii = key >> 8;
    if (ascii == 0) {
        pc::g_pending_scan = key & 0xFF;
    }
    return ascii;
}

int kbhit()
{
    if (pc::g_pending_scan >= 0) {
        return 1;
    }
    std::lock_guard lock(pc::kb().mutex);
    return pc::kb().key_count > 0 ? 1 : 0;
}
