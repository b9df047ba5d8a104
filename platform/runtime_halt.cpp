// The processor's halt, for the idle routine of the polling loops: the
// program sleeps until the keyboard interrupt has been served.
#include "platform/keyboard_internal.h"
#include "platform/runtime.h"

namespace pc {
namespace {

// Esc's typematic repeat once the display is gone: queues one Esc make code
// when a program routine owns vector 9 and nothing else waits.  The caller
// holds the lock.
void repeat_esc_if_closed()
{
    if (kb().closed && !bios_owns_vector9() && kb().queue.empty()) {
        kb().queue.push_back(QueuedByte {0x01, false});
        ++kb().sent;
        kb().work.notify_one();
    }
}

// Bytes queued together (a key's make code and its prefix, a script's
// burst) have all come in; the caller holds the lock.
bool burst_over()
{
    return !kb().delivering && (kb().queue.empty() || kb().queue.front().after_turn);
}

} // namespace
} // namespace pc

void halt_until_interrupt()
{
    using pc::kb;
    std::unique_lock lock(kb().mutex);
    if (!kb().running) {
        return; // no keyboard: nothing to wait for, the loop polls on
    }
    pc::repeat_esc_if_closed();
    if (kb().delivered != kb().seen) {
        // A byte came during the turn, after the loop looked at its flags:
        // run another turn before this one counts as whole (a break held
        // back for the turn must not go before the loop has seen the make).
        kb().seen = kb().delivered;
        return;
    }
    ++kb().sleeps;
    kb().idle = true;
    kb().changed.notify_all();
    kb().work.notify_all(); // a byte held back for this turn may go now
    lock.unlock();
    pc::tell_host_waiting(true);
    lock.lock();
    kb().changed.wait(
        lock, [] { return (kb().delivered != kb().seen && pc::burst_over()) || !kb().running; });
    kb().idle = false;
    kb().seen = kb().delivered;
    lock.unlock();
    pc::tell_host_waiting(false);
}
