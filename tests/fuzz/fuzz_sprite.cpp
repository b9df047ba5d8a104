// The sprite reader on any bytes, twice into one object (the second load
// replaces the first one's buffer).
#include <cstddef>
#include <cstdint>

#include "common/pixcore.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const celkit::test::MemoryFile file(data, size);
    Sprite sprite;
    for (int round = 0; round < 2; ++round) {
        const SpriteLoadReport report = sprite.Load_Checked(file.name());
        if (report.status == SpriteLoadReport::Status::loaded) {
            // Every pixel the sizes promise must be there to read.
            const std::size_t bytes
                = static_cast<std::size_t>(sprite.xsize) * static_cast<std::size_t>(sprite.ysize);
            unsigned sum = 0;
            for (std::size_t i = 0; i < bytes; ++i) {
                sum += sprite.buff[i];
            }
            (void)sum;
        }
    }
    return 0;
}
