// The first megabyte of the emulated PC's address space, where far pointers
// (segment:offset) point: the vector table of far addresses at 0000:0000,
// the expanded-memory manager's header and its page frame.
//
// It is one block of 1 MiB + 64 KiB (FFFF:FFFF reaches 0x10FFEF), reserved
// on first use and zero until written; untouched parts cost no memory.
// Video memory is not part of it (the kit keeps its own window).
#pragma once

#include <cstdint>

namespace pc {

inline constexpr std::uint32_t kRealMemoryBytes = 0x110000;

// The start of the block, reserved on first use.
std::uint8_t* real_memory();

// The byte at segment:offset (linear address segment * 16 + offset).
inline std::uint8_t* real_address(std::uint16_t segment, std::uint16_t offset)
{
    return real_memory() + std::uint32_t {segment} * 16u + offset;
}

// A far address as the vector table holds it.
struct FarAddress {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    bool operator==(const FarAddress&) const = default;
};

// Entry `vector` (0 .. 255) of the vector table: 4 bytes at 0000:4 * vector,
// offset then segment, little-endian, read and written atomically (safe from
// any thread).  The same table getvect / setvect use (platform/runtime.h,
// platform/runtime_vectors.cpp); vector 9 leads to the BIOS at start.
FarAddress far_vector(std::uint8_t vector);
void set_far_vector(std::uint8_t vector, FarAddress address);

} // namespace pc
