#include "svga/slide.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "svga/bank_walk.h"
#include "svga/pixel_walk.h"

namespace {

namespace walk = celkit::walk;

// The visit of a slide shape in colour `COLOR`: the pixel step.
auto slide(std::int16_t COLOR)
{
    return [COLOR](std::int16_t x, std::int16_t y) { PutPixel_Slide(x, y, COLOR); };
}

#if defined(__SSE2__)
// Sixteen slide steps at once on unsigned bytes, with the transparency of a
// 0 colour: the same results as slide_step for every pair (the tests hold
// the two together).  The shade sum cs - 1 + gs - 1 is formed as
// cs + ((g - 1) mod 16) - 1, which counts a screen shade of 0 as 16; its one
// negative value, -1, saturates to 0, which is also -1 / 2 rounded toward
// zero.
inline __m128i slide16(__m128i colour, __m128i screen)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i shade_bits = _mm_set1_epi8(0x0F);
    const __m128i cs = _mm_and_si128(colour, shade_bits);
    // The screen shade minus one, with shade 0 counting as 16: (g - 1) mod 16.
    const __m128i gs1 = _mm_and_si128(_mm_sub_epi8(screen, _mm_set1_epi8(1)), shade_bits);
    const __m128i sum = _mm_subs_epu8(_mm_add_epi8(cs, gs1), _mm_set1_epi8(1));
    // sum <= 28: the 16-bit shift's carry from the next byte lands in bit 7
    // and the mask takes it off again.
    const __m128i h = _mm_and_si128(_mm_srli_epi16(sum, 1), shade_bits);
    const __m128i result = _mm_or_si128(_mm_andnot_si128(shade_bits, colour), h);
    const __m128i transparent = _mm_cmpeq_epi8(colour, zero);
    return _mm_or_si128(_mm_and_si128(transparent, screen), _mm_andnot_si128(transparent, result));
}
#endif

} // namespace

void PutPixel_Slide(std::int16_t x, std::int16_t y, std::int16_t COLOR)
{
    walk::step_pixel(x, y, [COLOR](std::uint8_t screen) { return slide_step(COLOR, screen); });
}

void BoxFill_Slide(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::int16_t COLOR)
{
    walk::box_fill(x, y, xsize, ysize, slide(COLOR));
}

void Line_Slide(
    std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t color)
{
    pc::walk_line(x1, y1, x2, y2, slide(color));
}

// The far corner is (x + xsize - 1, y + ysize - 1), kept in 16 bits as the
// original did.
void Box_Slide(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::int16_t color)
{
    walk::outline(x, y, static_cast<std::int16_t>(x + xsize - 1),
        static_cast<std::int16_t>(y + ysize - 1), slide(color));
}

void Sprite_SlidePut(std::uint8_t* dest, const std::uint8_t* src, std::int16_t length)
{
    std::int16_t k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= length; k = static_cast<std::int16_t>(k + 16)) {
        auto* d = reinterpret_cast<__m128i*>(dest + k);
        const __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        _mm_storeu_si128(d, slide16(colour, _mm_loadu_si128(d)));
    }
#endif
    for (; k < length; ++k) {
        if (src[k] != 0) {
            dest[k] = slide_step(src[k], dest[k]);
        }
    }
}

void PutSprite_Slide_Fast(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff)
{
    // The original needed the sprite wholly on the screen.  We cut it to the
    // screen the way PutSprite_Slide does and walk the part that is left, so
    // nothing outside page 0 is written and nothing outside the sprite read;
    // an xsize below 1 leaves nothing to walk.  A ysize below 1 puts no row,
    // but the walk still selects the bank of its start, as the original's
    // did, where that start is on the screen.
    if (ysize < 1) {
        if (xsize >= 1 && x >= 0 && x < pc::kScreenWidth && y >= 0 && y < pc::kScreenHeight) {
            celkit::banked::walk_rows(
                x, y, xsize, ysize, 0, 0, [](std::uint8_t*, std::size_t, std::int32_t) {});
        }
        return;
    }
    const walk::ScreenClip clip = walk::clip_to_screen(x, y, xsize, ysize);
    if (clip.empty()) {
        return;
    }
    const auto stride = static_cast<std::size_t>(xsize);
    const std::uint8_t* first
        = buff + static_cast<std::size_t>(clip.ny) * stride + static_cast<std::size_t>(clip.nx);
    // Banks count from the start of video memory: always page 0.
    celkit::banked::walk_rows(static_cast<std::int16_t>(x + clip.nx),
        static_cast<std::int16_t>(y + clip.ny), clip.sizex, clip.sizey, 0, stride,
        [first](std::uint8_t* window, std::size_t at, std::int32_t count) {
            Sprite_SlidePut(window, first + at, static_cast<std::int16_t>(count));
        });
}
