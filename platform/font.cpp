#include "platform/svgakit.h"

namespace {
// 256 character codes x 16 rows, bit 7 = leftmost column (code page 437).
constexpr std::uint8_t kFont8x16[256 * 16] = {
#include "platform/font8x16.inc"
};
} // namespace

const std::uint8_t* getFontVec()
{
    return kFont8x16;
}
