// The keyboard path, host side: the byte queue, the one delivery thread
// that calls the vector 9 routine, and the BIOS key buffer.
//
// Threads: any thread queues bytes (keyboard_send); the delivery thread
// takes them one at a time and calls the vector 9 routine with no lock held;
// the program thread reads the key buffer (getch, kbhit), masks delivery
// (disable, enable) and sleeps in its idle routine, in the runtime_*.cpp
// files.  Everything shared is under kb().mutex, except the vector table and
// the data port latch, which are atomic.
#include "platform/keyboard.h"

#include <atomic>

#include "platform/keyboard_internal.h"
#include "platform/machine.h"

namespace pc {
namespace {

// How long a byte waits for a polling program's turn at most: a program
// that polls without ever sleeping still gets its keys.
constexpr std::chrono::milliseconds kTurnHold_ms {1000};

std::atomic<std::uint8_t> g_latch {0};
thread_local bool t_in_routine = false;

// True while a polling program owns vector 9 and has not yet run a whole
// turn since the last byte was delivered; the caller holds the lock.
bool turn_pending()
{
    return !bios_owns_vector9() && kb().sleeps == kb().sleeps_at_delivery;
}

// Holds the front byte back until the program's turn, at most kTurnHold_ms;
// the caller holds the lock.  Returns false when told to stop.
bool hold_for_turn(std::unique_lock<std::mutex>& lock)
{
    QueuedByte& front = kb().queue.front();
    if (front.after_turn && turn_pending()) {
        kb().work.wait_for(lock, kTurnHold_ms, [] { return kb().stop || !turn_pending(); });
    }
    front.after_turn = false;
    return !kb().stop;
}

void deliver_loop()
{
    std::unique_lock lock(kb().mutex);
    for (;;) {
        kb().work.wait(lock, [] { return kb().stop || (!kb().masked && !kb().queue.empty()); });
        if (kb().stop || !hold_for_turn(lock)) {
            return;
        }
        if (kb().masked) {
            continue; // masked while the byte waited for its turn
        }
        g_latch.store(kb().queue.front().value, std::memory_order_relaxed);
        kb().queue.pop_front();
        kb().delivering = true;
        lock.unlock();
        t_in_routine = true;
        if (const InterruptRoutine routine = vector9_routine()) {
            routine();
        }
        t_in_routine = false;
        lock.lock();
        kb().delivering = false;
        ++kb().delivered;
        kb().sleeps_at_delivery = kb().sleeps;
        kb().changed.notify_all();
    }
}

} // namespace

// Never destroyed: a process may end (exit, or Xlib ending it) while the
// program's thread waits in getch on `changed`, and destroying a condition
// variable someone waits on, or joining a thread, would wait forever.  The
// process's end stops every thread.  Made at its first use, so that a
// program that never touches the keyboard (a converter) pays nothing for it.
KeyboardState& kb()
{
    static KeyboardState& state = *new KeyboardState();
    return state;
}

bool in_vector9_routine()
{
    return t_in_routine;
}

void tell_host_waiting(bool waiting)
{
    if (Host* h = host()) {
        h->on_program_wait(waiting);
    }
}

std::uint8_t keyboard_latch()
{
    return g_latch.load(std::memory_order_relaxed);
}

void bios_buffer_push(std::uint8_t ascii, std::uint8_t scan)
{
    std::lock_guard lock(kb().mutex);
    if (kb().key_count == kBiosBufferKeys) {
        return;
    }
    kb().keys[(kb().key_head + kb().key_count) % kBiosBufferKeys]
        = static_cast<std::uint16_t>((ascii << 8) | scan);
    ++kb().key_count;
    kb().changed.notify_all();
}

void keyboard_start()
{
    std::lock_guard lock(kb().mutex);
    if (kb().running) {
        return;
    }
    kb().stop = false;
    kb().closed = false;
    kb().running = true;
    kb().thread = std::thread(deliver_loop);
}

void keyboard_stop()
{
    std::thread t;
    {
        std::lock_guard lock(kb().mutex);
        if (!kb().running) {
            return;
        }
        kb().stop = true;
        kb().running = false;
        t = std::move(kb().thread);
    }
    kb().work.notify_all();
    kb().changed.notify_all(); // a getch waiting for a key that cannot come
    t.join();
}

namespace {

// Queues `count` bytes, the first of them held back for a turn when
// `after_turn`.
void queue_bytes(const std::uint8_t* bytes, std::size_t count, bool after_turn)
{
    {
        std::lock_guard lock(kb().mutex);
        for (std::size_t i = 0; i < count; ++i) {
            kb().queue.push_back(QueuedByte {bytes[i], after_turn && i == 0});
        }
        kb().sent += count;
    }
    kb().work.notify_one();
}

// Everything queued has gone through the routine; the caller holds the lock.
bool all_delivered()
{
    return kb().queue.empty() && !kb().delivering && kb().delivered == kb().sent;
}

} // namespace

void keyboard_send(const std::uint8_t* bytes, std::size_t count)
{
    queue_bytes(bytes, count, false);
}

void keyboard_send_after_turn(const std::uint8_t* bytes, std::size_t count)
{
    queue_bytes(bytes, count, true);
}

bool keyboard_wait_consumed(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(kb().mutex);
    const std::uint64_t target = kb().sent;
    return kb().changed.wait_for(lock, timeout,
        [target] { return (kb().delivered >= target && kb().key_count == 0) || !kb().running; });
}

bool keyboard_wait_settled(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(kb().mutex);
    return kb().changed.wait_for(lock, timeout, [] {
        const bool polling_done = kb().idle && kb().seen == kb().delivered;
        const bool console_done = kb().waiting && kb().key_count == 0;
        return (all_delivered() && (polling_done || console_done)) || !kb().running;
    });
}

bool program_idle()
{
    std::lock_guard lock(kb().mutex);
    return kb().idle && kb().seen == kb().delivered;
}

void keyboard_close()
{
    {
        std::lock_guard lock(kb().mutex);
        kb().closed = true;
    }
    kb().changed.notify_all();
}

bool keyboard_closed()
{
    std::lock_guard lock(kb().mutex);
    return kb().closed;
}

bool console_waiting()
{
    std::lock_guard lock(kb().mutex);
    return kb().waiting && kb().key_count == 0;
}

void console_interrupt()
{
    {
        std::lock_guard lock(kb().mutex);
        kb().interrupt = true;
    }
    kb().changed.notify_all();
}

} // namespace pc
