// The expanded-memory animation loader (Ani::Load_Ems) on any bytes, with
// the pages the animation player reserves.  A loaded animation must lie in
// its pages as Put_Ems will look for it: every frame wholly inside one page
// it was given, after the frame before it, holding the file's pixels.
#include <cstddef>
#include <cstdint>

#include "common/ems2.h"
#include "common/pixcore.h"
#include "tests/fuzz/expanded_memory.h"
#include "tests/fuzz/memory_file.h"

namespace {

constexpr std::size_t kCountBytes = 2;
constexpr std::size_t kSizesBytes = 4;

// Whether frame `f` lies where it must, after `before` (the place of frame
// f - 1), holding its `frame_bytes` pixels from `data`.
bool frame_in_place(const Ani& ani, std::int16_t f, const Ani::EmsPlace& before,
    std::size_t frame_bytes, const std::uint8_t* data)
{
    const Ani::EmsPlace place = ani.Ems_Place(f);
    if (place.page < 0 || place.page >= ani.EmsPages) {
        return false;
    }
    if (f > 0 && place.page == before.page && place.offset < before.offset + frame_bytes) {
        return false; // overlaps the frame before
    }
    if (f > 0 && place.page < before.page) {
        return false;
    }
    const std::size_t at = kCountBytes + static_cast<std::size_t>(f) * (kSizesBytes + frame_bytes);
    return celkit::test::page_holds(
        ani.Allocated_Pages[place.page], place.offset, data + at + kSizesBytes, frame_bytes);
}

// Traps unless every frame of the loaded `ani` lies where it must.
void check_layout(const Ani& ani, const std::uint8_t* data)
{
    if (ani.EmsPages < 1 || ani.EmsPages > Available_Pages) {
        __builtin_trap();
    }
    if (ani.frames < 1) {
        return;
    }
    const Sprite& first = ani.Sprites[0];
    const std::size_t frame_bytes
        = static_cast<std::size_t>(first.xsize) * static_cast<std::size_t>(first.ysize);
    Ani::EmsPlace before;
    for (std::int16_t f = 0; f < ani.frames; ++f) {
        const Sprite& frame = ani.Sprites[f];
        if (frame.xsize != first.xsize || frame.ysize != first.ysize
            || !frame_in_place(ani, f, before, frame_bytes, data)) {
            __builtin_trap();
        }
        before = ani.Ems_Place(f);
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
    Ani ani;
    celkit::test::with_reserved_pages([&] {
        ani.Load_Ems(file.name());
        check_layout(ani, data);
    });
    return 0;
}
