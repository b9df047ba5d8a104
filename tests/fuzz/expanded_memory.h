// For the targets of the expanded-memory loaders: the emulated manager, a
// run of one input with the pages reserved, and what one of the program's
// pages holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/ems.h"
#include "common/ems2.h"
#include "platform/emm.h"
#include "tests/fuzz/unwinding_host.h"

namespace celkit::test {

// The pages the animation player reserves.
inline constexpr std::int16_t kReservedPages = 20;

// Sets up the run: the unwinding host, and a manager of kReservedPages
// pages for the whole run.  False when either cannot be had.
inline bool set_up_expanded_memory()
{
    return unwind_program_ends() && pc::ems_install(static_cast<std::uint16_t>(kReservedPages));
}

// Reserves the pages (SetEms), runs `load_and_check`, and gives the pages
// back: through CloseEms after a load, through the program's end when the
// loader refused the input and ended the program, as it must.
template <typename Body> void with_reserved_pages(const Body& load_and_check)
{
    try {
        SetEms(kReservedPages);
        load_and_check();
        CloseEms();
    } catch (const Ended&) {
        // A refused input.
    }
}

// Whether `logical` is one of the pages SetEms reserved and holds `bytes`
// bytes of `expected` at `offset`, all within the page.
inline bool page_holds(
    std::int16_t logical, std::uint32_t offset, const std::uint8_t* expected, std::size_t bytes)
{
    if (logical < 0 || logical >= Available_Pages || offset > kEmsPageSize
        || bytes > kEmsPageSize - offset) {
        return false;
    }
    map_expanded_memory_pages(EMM_handle, 0, logical);
    return bytes == 0 || std::memcmp(pf_ptr + offset, expected, bytes) == 0;
}

} // namespace celkit::test
