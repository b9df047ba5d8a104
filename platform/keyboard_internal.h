// What the pieces of the keyboard path share inside the platform: the state
// of the delivery thread (platform/keyboard.cpp), which the program's side of
// the run-time (runtime_halt.cpp, runtime_keys.cpp, runtime_ports.cpp) reads
// and changes under its lock, the data port latch, the BIOS key buffer and
// the BIOS routine on vector 9.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/runtime.h"

namespace pc {

inline constexpr std::size_t kBiosBufferKeys = 16;

// A byte queued for delivery.  `after_turn`: held back until a polling
// program has run a whole turn with the bytes before it (see keyboard.h).
struct QueuedByte {
    std::uint8_t value = 0;
    bool after_turn = false;
};

// Everything shared between the threads of the keyboard path, under `mutex`.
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

// The keyboard, made at its first use and never destroyed.
KeyboardState& kb();

// True on the delivery thread while it runs the vector 9 routine.
bool in_vector9_routine();

// Tells the host that the program goes to sleep (true) or goes on (false).
// Call without holding the lock.
void tell_host_waiting(bool waiting);

// Drops the scan code that getch holds for its next call after giving the 0
// of an extended key, when its caller did not read it.  For console line
// input: the rest of a key that a getch caller took is not typed text.
void drop_pending_scan();

// The byte being delivered, as inportb(0x60) shows it.
std::uint8_t keyboard_latch();

// Puts one key (its character, 0 for an extended key, and its scan code)
// into the BIOS key buffer; a full buffer drops the key, as the BIOS does.
void bios_buffer_push(std::uint8_t ascii, std::uint8_t scan);

// The BIOS keyboard routine that owns vector 9 at start: reads port 0x60 and
// translates scan code set 1 (US layout, Shift, Ctrl and Alt, the 0xE0 grey
// keys; no lock states) into the key buffer.
void bios_int9();

// The routine vector 9 leads to now (nullptr when it leads to 0000:0000),
// and whether that is the BIOS routine.  Safe from any thread.
InterruptRoutine vector9_routine();
bool bios_owns_vector9();

} // namespace pc
