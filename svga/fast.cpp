// Banked block transfers straight through the 64 KiB window.
#include "svga/fast.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/svgakit.h"
#include "svga/bank_walk.h"
#include "svga/extsvga_draw.h"

const std::int16_t sx[5] = {0, 256, 512, 128, 384};

namespace {

// Collects the row parts of a walk and hands adjacent ones on as one move:
// full-width rows lie end to end in a bank, and the banks end to end in the
// emulated video memory, so a whole screen becomes a single block move.  A
// span holds the addresses each part was meant for, so joining only parts
// that touch writes exactly the bytes the parts would have written, whatever
// bank is selected later.
template <typename Op> class Spans {
public:
    explicit Spans(Op op) : op_(op) { }
    ~Spans() { flush(); }
    Spans(const Spans&) = delete;
    Spans& operator=(const Spans&) = delete;

    // One row part: `count` bytes at `window`, buffer index `at`.
    void add(std::uint8_t* window, std::size_t at, std::int32_t count)
    {
        if (count_ > 0 && window == window_ + count_
            && at == at_ + static_cast<std::size_t>(count_)) {
            count_ += count;
            return;
        }
        flush();
        window_ = window;
        at_ = at;
        count_ = count;
    }
    void flush()
    {
        if (count_ > 0) {
            op_(window_, at_, count_);
        }
        count_ = 0;
    }

private:
    Op op_;
    std::uint8_t* window_ = nullptr;
    std::size_t at_ = 0;
    std::int32_t count_ = 0;
};

// The banked row walk of the copies and the fill, on the active page, with
// the row parts that lie end to end handed to op(window_byte, buffer_index,
// count) as one.  The bank selections are the walk's own, part for part.
template <typename Op>
void walk_rows(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, Op op)
{
    Spans<Op> spans(op);
    celkit::banked::walk_rows(x, y, xsize, ysize, OverBank, static_cast<std::size_t>(xsize),
        [&spans](std::uint8_t* window, std::size_t at, std::int32_t count) {
            spans.add(window, at, count);
        });
}

// The walk of the three copies: a width below 1 copies nothing and selects
// no bank.
template <typename Op>
void copy_rows(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, Op op)
{
    if (xsize >= 1) {
        walk_rows(x, y, xsize, ysize, op);
    }
}

} // namespace

void SpritePut(std::uint8_t* dest, const std::uint8_t* src, std::int16_t length)
{
    std::int32_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: keep the destination where the source is 0.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= length; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const __m128i keep = _mm_cmpeq_epi8(s, zero);
        const __m128i out = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), out);
    }
#endif
    for (; i < length; ++i) {
        if (src[i] != 0) {
            dest[i] = src[i];
        }
    }
}

void XorPut(std::uint8_t* dest, std::uint8_t color, std::int16_t length)
{
    for (std::int32_t i = 0; i < length; ++i) {
        dest[i] = static_cast<std::uint8_t>(dest[i] ^ color);
    }
}

void PutSprite_Fast(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff)
{
    copy_rows(x, y, xsize, ysize, [buff](std::uint8_t* window, std::size_t at, std::int32_t count) {
        // A joined span may exceed SpritePut's 16-bit length: go in pieces.
        constexpr std::int32_t kPiece = 32752;
        for (std::int32_t done = 0; done < count; done += kPiece) {
            const std::int32_t n = count - done < kPiece ? count - done : kPiece;
            SpritePut(window + done, buff + at + static_cast<std::size_t>(done),
                static_cast<std::int16_t>(n));
        }
    });
}

void PutImage_Fast(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize,
    const std::uint8_t* buff)
{
    copy_rows(x, y, xsize, ysize, [buff](std::uint8_t* window, std::size_t at, std::int32_t count) {
        std::memcpy(window, buff + at, static_cast<std::size_t>(count));
    });
}

void GetImage_Fast(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t* buff)
{
    copy_rows(
        x, y, xsize, ysize, [buff](const std::uint8_t* window, std::size_t at, std::int32_t count) {
            std::memcpy(buff + at, window, static_cast<std::size_t>(count));
        });
}

void BoxFill_Fast(
    std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize, std::uint8_t color)
{
    if (xsize < 0 || ysize < 1) {
        return; // outside the callers' contract: fill nothing, select no bank
    }
    walk_rows(x, y, xsize, ysize, [color](std::uint8_t* window, std::size_t, std::int32_t count) {
        std::memset(window, color, static_cast<std::size_t>(count));
    });
}
