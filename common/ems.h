// ems: one function per call of the expanded-memory manager (interrupt 67h).
// Each returns 1 on success and 0 on failure (status byte not 0).
#pragma once

#include <cstdint>

#include "common/pixcore.h"
#include "platform/runtime.h"

// The handle under which SetEms allocated the program's pages.
extern ushort EMM_handle;
// The first byte of the page frame; physical page 0 is its first 16384 bytes.
extern uchar* pf_ptr;
// Scratch register blocks of the manager calls; nothing carries over.
extern REGS input_regs;
extern REGS output_regs;
extern SREGS segment_regs;

inline constexpr std::uint32_t kEmsPageSize = 16384;

// 1 when vector 67h (read with interrupt 21h, function 35h) points into a
// segment whose 8 bytes at offset 10 are "EMMXXXX0".
std::int8_t EMM_installed();
// 1 when function 42h succeeds and `pages_needed`, read as unsigned, is not
// above the unallocated pages it reports.
std::int8_t enough_unallocated_pages(std::int16_t pages_needed);
// Function 43h: allocates `pages_needed` pages and stores the new handle in
// *EMM_handle_ptr (only on success).
std::int8_t allocate_expanded_memory_pages(std::int16_t pages_needed, ushort* EMM_handle_ptr);
// Function 44h: maps logical page `logical_page` of `handle` into physical
// page `physical_page` (its low byte) of the frame.
std::int8_t map_expanded_memory_pages(
    ushort handle, std::int16_t physical_page, std::int16_t logical_page);
// Function 41h: stores the page frame's address (its segment, offset 0) in
// *frame_ptr (only on success).
std::int8_t get_page_frame_address(uchar** frame_ptr);
// Function 45h: gives every page of `handle` back.
std::int8_t deallocate_expanded_memory_pages(ushort handle);
// The pointer segment:offset.
uchar* build_ptr(ushort segment, ushort offset);
