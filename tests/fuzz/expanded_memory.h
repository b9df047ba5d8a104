// For the targets of the expanded-memory loaders: the emulated manager, and
// what one of the program's pages holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/ems.h"
#include "common/ems2.h"
#include "platform/emm.h"

namespace fuzz {

// The pages the animation player reserves.
inline constexpr std::int16_t kReservedPages = 20;

// Installs a manager of kReservedPages pages, once for the whole run.  False
// when its memory cannot be had.
inline bool install_expanded_memory()
{
    return pc::ems_install(static_cast<std::uint16_t>(kReservedPages));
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

} // namespace fuzz
