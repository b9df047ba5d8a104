// The interrupt vector table: 256 far addresses at 0000:0000 of the emulated
// first megabyte, the one table that getvect / setvect and interrupt 21h
// (functions 25h and 35h) both read and write.
//
// A routine (a function of the program or of the platform) stands at a far
// address of its own, so a vector read either way can be set back either
// way: the BIOS keyboard routine at F000:E987, the expanded-memory manager's
// entry in its device header, and each routine of the program, the first
// time it is set, at the next free 16 bytes of segment 1000h.  A vector that
// leads to an address of no routine (set through interrupt 21h to code that
// is not there) reads through getvect as a stand-in routine of its own,
// which does nothing when called, as the emulated PC cannot run that code.
// 0000:0000 is the null routine.  At most kMostRoutines routines and
// addresses are told apart in one run.
//
// Entries are read and written as atomic 32-bit words: the delivery thread
// reads vector 9 for every byte while the program sets it.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/emm.h"
#include "platform/keyboard_internal.h"
#include "platform/real_memory.h"
#include "platform/runtime.h"

namespace pc {
namespace {

constexpr int kVectors = 256;
constexpr int kKeyboardVector = 9;
constexpr std::size_t kMostRoutines = 256;
constexpr FarAddress kBiosKeyboardEntry {0xF000, 0xE987};
constexpr std::uint16_t kProgramCodeSegment = 0x1000;
constexpr std::uint16_t kProgramRoutineBytes = 16;

// The manager's entry as a routine: called as a plain routine (not through
// int86) it has no registers to serve, so it returns at once.
void ems_entry() { }

// What a stand-in routine of a foreign address does: nothing.
[[gnu::noinline]] void run_foreign_code(std::size_t /*routine*/) { }

// The stand-in routine `k`: the argument keeps each one's code, and so its
// address, apart from the others'.
template <std::size_t k> void foreign_routine()
{
    run_foreign_code(k);
}

template <std::size_t... k>
constexpr std::array<InterruptRoutine, sizeof...(k)> make_foreign_routines(
    std::index_sequence<k...>)
{
    return {&foreign_routine<k>...};
}

constexpr std::array<InterruptRoutine, kMostRoutines> kForeignRoutines
    = make_foreign_routines(std::make_index_sequence<kMostRoutines> {});

// One entry of the table, read and written whole: the delivery thread
// reads vector 9 for every byte.  (The compiler's atomic built-ins, as
// std::atomic_ref would use them: not every C++ library has it yet.)
std::uint32_t* entry_word(int vector)
{
    return reinterpret_cast<std::uint32_t*>(real_address(0, 0)) + vector;
}
std::uint32_t load_entry(int vector)
{
    return __atomic_load_n(entry_word(vector), __ATOMIC_SEQ_CST);
}
void store_entry(int vector, std::uint32_t word)
{
    __atomic_store_n(entry_word(vector), word, __ATOMIC_SEQ_CST);
}

std::uint32_t pack(FarAddress address)
{
    return (std::uint32_t {address.segment} << 16) | address.offset;
}

FarAddress unpack(std::uint32_t word)
{
    return {static_cast<std::uint16_t>(word >> 16), static_cast<std::uint16_t>(word & 0xFFFFu)};
}

struct Routine {
    InterruptRoutine routine = nullptr;
    FarAddress address;
};

// The routines with their addresses.  Entries below `count` never change:
// readers take `count` (acquire) and look without the lock; the lock orders
// the writers.
class Routines {
public:
    Routines()
    {
        add(&bios_int9, kBiosKeyboardEntry);
        add(&ems_entry, {kEmsDriverSegment, kEmsEntryOffset});
        store_entry(kKeyboardVector, pack(kBiosKeyboardEntry)); // the BIOS at power-on
    }

    // The address of `routine`, given one the first time.
    FarAddress address_of(InterruptRoutine routine)
    {
        const auto same = [routine](const Routine& r) { return r.routine == routine; };
        if (const Routine* known = find(same)) {
            return known->address;
        }
        std::lock_guard lock(mutex_);
        if (const Routine* known = find(same)) {
            return known->address; // given one meanwhile
        }
        const FarAddress address {
            kProgramCodeSegment, static_cast<std::uint16_t>(programs_ * kProgramRoutineBytes)};
        ++programs_;
        add(routine, address);
        return address;
    }

    // The routine at `address`, a stand-in when none is there.
    InterruptRoutine routine_at(FarAddress address)
    {
        const auto same = [address](const Routine& r) { return r.address == address; };
        if (const Routine* known = find(same)) {
            return known->routine;
        }
        std::lock_guard lock(mutex_);
        if (const Routine* known = find(same)) {
            return known->routine;
        }
        const InterruptRoutine stand_in = kForeignRoutines[count_.load()];
        add(stand_in, address);
        return stand_in;
    }

private:
    template <typename Match> const Routine* find(Match match) const
    {
        const std::size_t n = count_.load(std::memory_order_acquire);
        const auto end = routines_.begin() + static_cast<std::ptrdiff_t>(n);
        const auto it = std::find_if(routines_.begin(), end, match);
        return it == end ? nullptr : &*it;
    }

    // Adds one routine; the caller holds the lock (or constructs).
    void add(InterruptRoutine routine, FarAddress address)
    {
        const std::size_t n = count_.load(std::memory_order_relaxed);
        if (n == kMostRoutines) {
            std::fprintf(stderr, "celkit: more than %zu interrupt routines\n", kMostRoutines);
            std::abort();
        }
        routines_[n] = Routine {routine, address};
        count_.store(n + 1, std::memory_order_release);
    }

    std::mutex mutex_;
    std::array<Routine, kMostRoutines> routines_ {};
    std::atomic<std::size_t> count_ {0};
    std::size_t programs_ = 0; // routines of the program given an address
};

Routines& routines()
{
    static Routines& table = *new Routines(); // never destroyed: threads may outlive exit
    return table;
}

// The routine vector `vector` leads to; nullptr for 0000:0000.
InterruptRoutine routine_of(std::uint8_t vector)
{
    const FarAddress address = far_vector(vector);
    return address == FarAddress {} ? nullptr : routines().routine_at(address);
}

} // namespace

FarAddress far_vector(std::uint8_t vector)
{
    routines();
    return unpack(load_entry(vector));
}

void set_far_vector(std::uint8_t vector, FarAddress address)
{
    routines();
    store_entry(vector, pack(address));
}

InterruptRoutine vector9_routine()
{
    return routine_of(kKeyboardVector);
}

bool bios_owns_vector9()
{
    return far_vector(kKeyboardVector) == kBiosKeyboardEntry;
}

} // namespace pc

InterruptRoutine getvect(int vector)
{
    if (vector < 0 || vector >= pc::kVectors) {
        return nullptr;
    }
    return pc::routine_of(static_cast<std::uint8_t>(vector));
}

void setvect(int vector, InterruptRoutine routine)
{
    if (vector < 0 || vector >= pc::kVectors) {
        return;
    }
    const pc::FarAddress address
        = routine == nullptr ? pc::FarAddress {} : pc::routines().address_of(routine);
    pc::set_far_vector(static_cast<std::uint8_t>(vector), address);
}
