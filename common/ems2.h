// ems2: the program's block of expanded-memory pages, reserved once under
// one handle, handed out one page at a time and given back whole.
#pragma once

#include <cstdint>

// The number of pages SetEms reserved.
extern std::int16_t Available_Pages;
// Available_Pages entries, by logical page: 0 free, 1 handed out; null
// before SetEms and after CloseEms.
extern std::int16_t* Used_Pages;

// Reserves `needed_pages` pages, maps logical page 0 into physical page 0
// and sets pf_ptr, or ends the program through Error: no manager, fewer
// unallocated pages than needed, or a manager that then refuses the
// allocation, the mapping or the page frame (the message quotes its
// status).  From here on the pages are given back on every way the program
// ends, also when it ends through Error before CloseEms.
void SetEms(std::int16_t needed_pages);
// Hands out the lowest free page and marks it taken; -1 when every page is
// taken (or before SetEms).
std::int16_t SetUsePage();
// Gives every page back to the manager and releases Used_Pages.  Nothing
// more when called again.
void CloseEms();
