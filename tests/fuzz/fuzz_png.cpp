// The indexed PNG reader on any bytes, under both pixel limits its callers
// use; a decoded picture's every pixel and palette entry is read back.  What
// the quick zlib reading takes, libpng must take too, to the same picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fileio/png_plain.h"
#include "fileio/pngio.h"

namespace {

// The picture as libpng alone reads it (the reader told never to take the
// quick way).
bool read_by_libpng(const std::uint8_t* data, std::size_t size, PngLimit limit, PngPicture& picture)
{
    return decode_indexed_png(data, size, limit, picture, PngWay::libpng).ok();
}

bool same(const PngPicture& a, const PngPicture& b)
{
    return a.width == b.width && a.height == b.height && a.bit_depth == b.bit_depth
        && a.transparent_index == b.transparent_index && a.palette == b.palette
        && a.pixels == b.pixels;
}

} // namespace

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
        PngPicture quick;
        PngPicture slow;
        if (decode_plain_png(data, size, limit, quick)
            && !(read_by_libpng(data, size, limit, slow) && same(quick, slow))) {
            std::abort();
        }
    }
    return 0;
}
