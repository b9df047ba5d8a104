// The animation file reader of celpng (read_animation_file) on any bytes;
// what it reads goes on into the GIF writer, as `celpng gif` takes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/gifwrite.h"
#include "svga/picture_files.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const celkit::test::MemoryFile file(data, size);
    std::vector<Picture> frames;
    if (!read_animation_file(file.name(), frames).ok()) {
        return 0;
    }
    GifAnimation gif;
    for (const Picture& frame : frames) {
        gif.width = std::max<std::uint16_t>(gif.width, static_cast<std::uint16_t>(frame.xsize));
        gif.height = std::max<std::uint16_t>(gif.height, static_cast<std::uint16_t>(frame.ysize));
        gif.frames.push_back({static_cast<std::uint16_t>(frame.xsize),
            static_cast<std::uint16_t>(frame.ysize), frame.pixels.data()});
    }
    gif.width = std::max<std::uint16_t>(gif.width, 1);
    gif.height = std::max<std::uint16_t>(gif.height, 1);
    std::vector<std::uint8_t> out;
    std::string error;
    encode_animated_gif(gif, out, error);
    return 0;
}
