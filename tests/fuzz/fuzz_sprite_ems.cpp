// The expanded-memory sprite loader (Sprite::Load_Ems) on any bytes, twice
// into one object (the second load replaces the first one's page list).  A
// loaded sprite must hold its file's pixels at the start of the one page it
// was given.
#include <cstddef>
#include <cstdint>

#include "common/ems2.h"
#include "common/pixcore.h"
#include "tests/fuzz/expanded_memory.h"
#include "tests/fuzz/memory_file.h"

namespace {

constexpr std::size_t kSizesBytes = 4;

// Traps unless the loaded `sprite` holds the pixels of `data` in its page.
void check_page(const Sprite& sprite, const std::uint8_t* data)
{
    const std::size_t bytes
        = static_cast<std::size_t>(sprite.xsize) * static_cast<std::size_t>(sprite.ysize);
    if (sprite.EmsPages != 1 || sprite.Allocated_Page == nullptr || sprite.buff != nullptr
        || sprite.xsize < 0 || sprite.ysize < 0 || bytes >= kEmsPageSize
        || !celkit::test::page_holds(sprite.Allocated_Page[0], 0, data + kSizesBytes, bytes)) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return celkit::test::set_up_expanded_memory() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const celkit::test::MemoryFile file(data, size);
    Sprite sprite;
    celkit::test::with_reserved_pages([&] {
        for (int round = 0; round < 2; ++round) {
            sprite.Load_Ems(file.name());
            check_page(sprite, data);
        }
    });
    return 0;
}
