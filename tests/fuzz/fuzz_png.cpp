// The indexed PNG reader on any bytes, under both pixel limits its callers
// use; a decoded picture's every pixel and palette entry is read back.
#include <cstddef>
#include <cstdint>

#include "fileio/pngio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const PngLimit limit : {PngLimit {65535, "a sprite"}, PngLimit {1u << 22, "a sheet"}}) {
        PngPicture picture;
        if (decode_indexed_png(data, size, limit, picture).ok()) {
            unsigned sum = 0;
            for (const std::uint8_t index : picture.pixels) {
                sum += index;
            }
            for (const Colour8& colour : picture.palette) {
                sum += colour[0] + colour[1] + colour[2];
            }
            (void)sum;
        }
    }
    return 0;
}
