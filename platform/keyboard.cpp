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

struct KeyboardState {
    std::mutex mutex;
    std::condition_variable work; // delivery thread: bytes, unmask, stop
    std::condition_variable changed; // everyone else: progress of any kind
    std::deque<std::uint8_t> queue;
    std::uint64_t sent = 0; // bytes ever queued
    std::uint64_t delivered = 0; // bytes the routine has returned from
    bool masked = false; // disable() without enable()
    bool delivering = false; // the routine is running
    bool stop = false;
    bool running = false;
    bool interrupt = false; // console_interrupt not yet taken
    bool waiting = false; // getch blocked on an empty buffer
    std::array<std::uint16_t, kBiosBufferKeys> keys {}; // (ascii << 8) | scan
    std::size_t key_head = 0;
    std::size_t key_count = 0;
    std::thread thread;
};

// Never destroyed: a process may end (exit, or Xlib ending it) while the
// program's thread waits in getch on `changed`, and destroying a condition
// variable someone waits on, or joining a thread, would wait forever.  The
// process's end stops every thread.
KeyboardState& g_kb = *new KeyboardState();
std::atomic<InterruptRoutine> g_vector9 {&bios_int9};
std::atomic<std::uint8_t> g_latch {0};
thread_local bool t_in_routine = false;
int g_pending_scan = -1; // program thread: the scan code after an extended 0

void deliver_loop()
{
    std::unique_lock lock(g_kb.mutex);
    for (;;) {
        g_kb.work.wait(lock, [] { return g_kb.stop || (!g_kb.masked && !g_kb.queue.empty()); });
        if (g_kb.stop) {
            return;
        }
        g_latch.store(g_kb.queue.front(), std::memory_order_relaxed);
        g_kb.queue.pop_front();
        g_kb.delivering = true;
        lock.unlock();
        t_in_routine = true;
        g_vector9.load()();
        t_in_routine = false;
        lock.lock();
        g_kb.delivering = false;
        ++g_kb.delivered;
        g_kb.changed.notify_all();
    }
}

// Takes the oldest key of the buffer; the caller holds the lock.
std::uint16_t pop_key()
{
    const std::uint16_t key = g_kb.keys[g_kb.key_head];
    g_kb.key_head = (g_kb.key_head + 1) % kBiosBufferKeys;
    --g_kb.key_count;
    g_kb.changed.notify_all();
    return key;
}

void tell_host_waiting(bool waiting)
{
    if (Host* h = host()) {
        h->on_console_wait(waiting);
    }
}

// Waits for a key or an interrupt; returns the key, or nothing for Esc.
// Without a delivery thread nothing can arrive, so an empty buffer gives Esc
// at once instead of a hang.
int wait_for_key()
{
    std::unique_lock lock(g_kb.mutex);
    bool told = false;
    while (g_kb.key_count == 0 && !g_kb.interrupt && g_kb.running) {
        if (!told) {
            g_kb.waiting = true;
            g_kb.changed.notify_all();
            lock.unlock();
            tell_host_waiting(true);
            lock.lock();
            told = true;
            continue;
        }
        g_kb.changed.wait(lock);
    }
    g_kb.waiting = false;
    int key = -1;
    if (g_kb.interrupt) {
        g_kb.interrupt = false;
    } else if (g_kb.key_count > 0) {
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
    std::lock_guard lock(g_kb.mutex);
    if (g_kb.key_count == kBiosBufferKeys) {
        return;
    }
    g_kb.keys[(g_kb.key_head + g_kb.key_count) % kBiosBufferKeys]
        = static_cast<std::uint16_t>((ascii << 8) | scan);
    ++g_kb.key_count;
    g_kb.changed.notify_all();
}

void keyboard_start()
{
    std::lock_guard lock(g_kb.mutex);
    if (g_kb.running) {
        return;
    }
    g_kb.stop = false;
    g_kb.running = true;
    g_kb.thread = std::thread(deliver_loop);
}

void keyboard_stop()
{
    std::thread t;
    {
        std::lock_guard lock(g_kb.mutex);
        if (!g_kb.running) {
            return;
        }
        g_kb.stop = true;
        g_kb.running = false;
        t = std::move(g_kb.thread);
    }
    g_kb.work.notify_all();
    g_kb.changed.notify_all(); // a getch waiting for a key that cannot come
    t.join();
}

void keyboard_send(const std::uint8_t* bytes, std::size_t count)
{
    {
        std::lock_guard lock(g_kb.mutex);
        g_kb.queue.insert(g_kb.queue.end(), bytes, bytes + count);
        g_kb.sent += count;
    }
    g_kb.work.notify_one();
}

bool keyboard_wait_consumed(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(g_kb.mutex);
    const std::uint64_t target = g_kb.sent;
    return g_kb.changed.wait_for(
        lock, timeout, [target] { return g_kb.delivered >= target && g_kb.key_count == 0; });
}

bool console_waiting()
{
    std::lock_guard lock(g_kb.mutex);
    return g_kb.waiting && g_kb.key_count == 0;
}

void console_interrupt()
{
    {
        std::lock_guard lock(g_kb.mutex);
        g_kb.interrupt = true;
    }
    g_kb.changed.notify_all();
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
    std::unique_lock lock(pc::g_kb.mutex);
    pc::g_kb.masked = true;
    pc::g_kb.changed.wait(lock, [] { return !pc::g_kb.delivering; });
}

void enable()
{
    if (pc::t_in_routine) {
        return;
    }
    {
        std::lock_guard lock(pc::g_kb.mutex);
        pc::g_kb.masked = false;
    }
    pc::g_kb.work.notify_all();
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
    std::lock_guard lock(pc::g_kb.mutex);
    return pc::g_kb.key_count > 0 ? 1 : 0;
}
