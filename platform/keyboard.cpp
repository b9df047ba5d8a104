// The keyboard path: the byte queue, the one delivery thread, vector 9, the
// interrupt mask and the BIOS key buffer that getch reads.
//
// Threads: any thread queues bytes (keyboard_send); the delivery thread
// takes them one at a time and calls the vector 9 routine with no lock held;
// the program thread reads the key buffer (getch, kbhit) and masks delivery
// (disable, enable).  Everything shared is under `g_mutex`, except the
// vector and the data port latch, which are atomics.
#include "platform/keyboard.h"
#include "platform/runtime.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/dac_port.h"
#include "platform/keyboard_internal.h"
#include "platform/machine.h"

namespace pc {
namespace {

constexpr std::size_t kBiosBufferKeys = 16;

// A byte queued for delivery.  `after_turn`: held back until a polling
// program has run a whole turn with the bytes before it (see keyboard.h).
struct QueuedByte {
    std::uint8_t value = 0;
    bool after_turn = false;
};

// How long a byte waits for a polling program's turn at most: a program
// that polls without ever sleeping still gets its keys.
constexpr std::chrono::milliseconds kTurnHold_ms {1000};

struct KeyboardState {
    std::mutex mutex;
    std::condition_variable work; // delivery thread: bytes, unmask, stop
    std::condition_variable changed; // everyone else: progress of any kind
    std::deque<QueuedByte> queue;
    std::uint64_t sent = 0; // bytes ever queued
    std::uint64_t delivered = 0; // bytes the routine has returned from
    bool masked = false; // disable() without enable()
    bool delivering = false; // the routine is running
    bool stop = false;
    bool running = false;
    bool interrupt = false; // console_interrupt not yet taken
    bool waiting = false; // getch blocked on an empty buffer
    bool closed = false; // the display was closed: Esc stays down
    // The idle routine of a polling program (halt_until_interrupt).
    bool idle = false; // the program sleeps in it
    std::uint64_t seen = 0; // `delivered` when the program last left it
    std::uint64_t sleeps = 0; // calls that found nothing new: whole turns
    std::uint64_t sleeps_at_delivery = 0; // `sleeps` when the last byte went
    std::array<std::uint16_t, kBiosBufferKeys> keys {}; // (ascii << 8) | scan
    std::size_t key_head = 0;
    std::size_t key_count = 0;
    std::thread thread;
};

// The keyboard, made at its first use, so that a program that never touches
// it (a converter) pays nothing for it.  Never destroyed: a process may end
// (exit, or Xlib ending it) while the program's thread waits in getch on
// `changed`, and destroying a condition variable someone waits on, or
// joining a thread, would wait forever.  The process's end stops every
// thread.
KeyboardState& kb()
{
    static KeyboardState& state = *new KeyboardState();
    return state;
}
std::atomic<InterruptRoutine> g_vector9 {&bios_int9};
std::atomic<std::uint8_t> g_latch {0};
thread_local bool t_in_routine = false;
int g_pending_scan = -1; // program thread: the scan code after an extended 0

// True while a polling program owns vector 9 and has not yet run a whole
// turn since the last byte was delivered; the caller holds the lock.
bool turn_pending()
{
    return g_vector9.load() != &bios_int9 && kb().sleeps == kb().sleeps_at_delivery;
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
        g_vector9.load()();
        t_in_routine = false;
        lock.lock();
        kb().delivering = false;
        ++kb().delivered;
        kb().sleeps_at_delivery = kb().sleeps;
        kb().changed.notify_all();
    }
}

// Takes the oldest key of the buffer; the caller holds the lock.
std::uint16_t pop_key()
{
    const std::uint16_t key = kb().keys[kb().key_head];
    kb().key_head = (kb().key_head + 1) % kBiosBufferKeys;
    --kb().key_count;
    kb().changed.notify_all();
    return key;
}

void tell_host_waiting(bool waiting)
{
    if (Host* h = host()) {
        h->on_program_wait(waiting);
    }
}

// Waits for a key or an interrupt; returns the key, or nothing for Esc.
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

InterruptRoutine getvect(int vector)
{
    return vector == 9 ? pc::g_vector9.load() : nullptr;
}

void setvect(int vector, InterruptRoutine routine)
{
    if (vector == 9 && routine != nullptr) {
        pc::g_vector9.store(routine);
    }
}

std::uint8_t inportb(std::uint16_t port)
{
    return port == 0x60 ? pc::keyboard_latch() : 0xFF;
}

void outportb(std::uint16_t port, std::uint8_t value)
{
    switch (port) {
    case 0x3C8:
        pc::dac_select(value);
        break;
    case 0x3C9:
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
    if (pc::t_in_routine) {
        return;
    }
    std::unique_lock lock(pc::kb().mutex);
    pc::kb().masked = true;
    pc::kb().changed.wait(lock, [] { return !pc::kb().delivering; });
}

void enable()
{
    if (pc::t_in_routine) {
        return;
    }
    {
        std::lock_guard lock(pc::kb().mutex);
        pc::kb().masked = false;
    }
    pc::kb().work.notify_all();
}

void halt_until_interrupt()
{
    using pc::kb;
    std::unique_lock lock(kb().mutex);
    if (!kb().running) {
        return; // no keyboard: nothing to wait for, the loop polls on
    }
    if (kb().closed && pc::g_vector9.load() != &pc::bios_int9 && kb().queue.empty()) {
        // The display is gone and Esc stays down: its typematic repeat.
        kb().queue.push_back(pc::QueuedByte {0x01, false});
        ++kb().sent;
        kb().work.notify_one();
    }
    if (kb().delivered != kb().seen) {
        kb().seen = kb().delivered; // a byte came during the turn: run another
        return;
    }
    ++kb().sleeps;
    kb().idle = true;
    kb().changed.notify_all();
    kb().work.notify_all(); // a byte held back for this turn may go now
    lock.unlock();
    pc::tell_host_waiting(true);
    lock.lock();
    // Bytes queued together (a key's make code and its prefix, a script's
    // burst) all come in before the loop runs again.
    kb().changed.wait(lock, [] {
        const bool burst_over
            = !kb().delivering && (kb().queue.empty() || kb().queue.front().after_turn);
        return (kb().delivered != kb().seen && burst_over) || !kb().running;
    });
    kb().idle = false;
    kb().seen = kb().delivered;
    lock.unlock();
    pc::tell_host_waiting(false);
}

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
