// The emulated expanded-memory manager, host side: installing it with a
// chosen size, and what tests and hosts may ask of it.  Programs reach it
// only through interrupt 67h (int86 in platform/runtime.h).
//
// The manager keeps every logical page of 16384 bytes in one memory file
// and maps a page into one of the four physical pages of its 64 KiB page
// frame at D000:0000 with a fixed mapping of that file: what is written
// through the frame is the page itself, no copy is made.  Where the machine's
// memory pages do not divide 16384 bytes, or no memory file can be made, it
// copies a page into the frame when it is mapped and back when another
// takes its place instead.
//
// Functions served (status in AH, 0 for success): 40h status; 41h page
// frame segment in BX; 42h unallocated pages in BX, total in DX; 43h
// allocate BX pages, handle in DX; 44h map logical page BX of handle DX into
// physical page AL; 45h deallocate handle DX.  New pages read as 0.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime.h"

namespace pc {

inline constexpr std::uint32_t kEmsPageBytes = 16384;
inline constexpr std::uint16_t kEmsPhysicalPages = 4;
inline constexpr std::uint16_t kEmsFrameSegment = 0xD000;
// Where the manager's device header lies: its name "EMMXXXX0" at offset 10,
// its interrupt 67h entry at offset 0x12.
inline constexpr std::uint16_t kEmsDriverSegment = 0x0E00;
inline constexpr std::uint16_t kEmsEntryOffset = 0x12;
// What a 1990s machine with plenty of memory reported: 2048 pages (32 MiB).
inline constexpr std::uint16_t kEmsDefaultPages = 2048;
// The most pages a manager may have here (512 MiB of address space).
inline constexpr std::uint16_t kEmsMostPages = 32768;

// Status bytes of the manager.
namespace ems_status {
inline constexpr std::uint8_t ok = 0x00;
inline constexpr std::uint8_t internal_error = 0x80;
inline constexpr std::uint8_t invalid_handle = 0x83;
inline constexpr std::uint8_t undefined_function = 0x84;
inline constexpr std::uint8_t no_more_handles = 0x85;
inline constexpr std::uint8_t more_than_total = 0x87;
inline constexpr std::uint8_t more_than_unallocated = 0x88;
inline constexpr std::uint8_t zero_pages = 0x89;
inline constexpr std::uint8_t logical_page_out_of_range = 0x8A;
inline constexpr std::uint8_t physical_page_out_of_range = 0x8B;
} // namespace ems_status

enum class EmsMapping {
    in_place, // fixed mappings of the memory file where the machine allows
    copy, // copy pages in and out of the frame (forced, for tests)
};

// Installs a manager of `pages` pages (at most kEmsMostPages), replacing
// one installed before (whose pages are lost): its header, vector 67h and an
// empty page frame.  False (nothing installed) when its memory cannot be had.
bool ems_install(std::uint16_t pages, EmsMapping mapping = EmsMapping::in_place);
// Removes the manager: vector 67h to 0000:0000, its header's name cleared,
// every page released.  Nothing when none is installed.
void ems_remove();
bool ems_installed();
// True when the frame shows the pages themselves (fixed mappings), false
// when it copies them.
bool ems_maps_in_place();

// Pages allocated under open handles, and the open handles.
std::uint16_t ems_allocated_pages();
std::uint16_t ems_open_handles();
// The bytes of logical page `logical` of `handle` as the program last left
// them (also when the page is mapped); empty for a page that does not exist.
std::vector<std::uint8_t> ems_page_bytes(std::uint16_t handle, std::uint16_t logical);

// For tests: the next call of `function` (41h .. 45h) fails with `status`
// and does nothing else.
void ems_fail_next(std::uint8_t function, std::uint8_t status);

// The interrupt 67h routine: serves the function in regs.h.ah.
void ems_interrupt(REGS& regs);

} // namespace pc
