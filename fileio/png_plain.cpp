#include "fileio/png_plain.h"

// zlib takes its input as const bytes.
#define ZLIB_CONST
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxSize = 0x7FFFFFFF; // PNG's largest width, height and chunk length

std::uint32_t big_endian32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
        | (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// One chunk of the file: its type, data and length.
struct Chunk {
    const std::uint8_t* type = nullptr;
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;

    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The chunk at `at` in the `size` bytes at `file`; false when it leaves the
// file, claims more than PNG allows or its check sum is wrong.
bool chunk_at(const std::uint8_t* file, std::size_t size, std::size_t at, Chunk& chunk)
{
    if (size < 12 || at > size - 12) {
        return false;
    }
    chunk.length = big_endian32(file + at);
    if (chunk.length > kMaxSize || chunk.length > size - 12 - at) {
        return false;
    }
    chunk.type = file + at + 4;
    chunk.data = file + at + 8;
    const uLong sum = crc32(0, chunk.type, static_cast<uInt>(chunk.length + 4));
    return sum == big_endian32(chunk.data + chunk.length);
}

// What the chunks before the pixels say.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    std::size_t row_bytes = 0; // packed, without the filter byte
};

// Reads IHDR: an indexed, not interlaced picture of 1, 2, 4 or 8 bits, or
// false.
bool read_ihdr(const Chunk& chunk, Header& header)
{
    const std::uint8_t* d = chunk.data;
    if (!chunk.is("IHDR") || chunk.length != 13) {
        return false;
    }
    header.width = big_endian32(d);
    header.height = big_endian32(d + 4);
    header.bit_depth = d[8];
    const bool depth_ok = d[8] == 1 || d[8] == 2 || d[8] == 4 || d[8] == 8;
    if (header.width == 0 || header.width > kMaxSize || header.height == 0
        || header.height > kMaxSize || !depth_ok || d[9] != 3 || d[10] != 0 || d[11] != 0
        || d[12] != 0) {
        return false;
    }
    header.row_bytes = (static_cast<std::size_t>(header.width) * d[8] + 7) / 8;
    return true;
}

// Takes PLTE (the first, before any tRNS) into `picture`, or false.
bool take_plte(const Chunk& chunk, PngPicture& picture)
{
    if (!picture.palette.empty() || chunk.length == 0 || chunk.length % 3 != 0
        || chunk.length > 3 * 256) {
        return false;
    }
    for (std::uint32_t i = 0; i < chunk.length; i += 3) {
        picture.palette.push_back({chunk.data[i], chunk.data[i + 1], chunk.data[i + 2]});
    }
    return true;
}

// Takes tRNS (one, after PLTE, no longer than the palette the bit depth can
// index) into `picture`, or false.
bool take_trns(const Chunk& chunk, bool seen, PngPicture& picture)
{
    const std::size_t indexable = std::size_t {1} << picture.bit_depth;
    if (seen || picture.palette.empty() || chunk.length == 0
        || chunk.length > std::min(picture.palette.size(), indexable)) {
        return false;
    }
    for (std::uint32_t i = 0; i < chunk.length && picture.transparent_index < 0; ++i) {
        if (chunk.data[i] == 0) {
            picture.transparent_index = static_cast<int>(i);
        }
    }
    return true;
}

// Inflates IDAT data into a fixed buffer, which must fill exactly as the
// stream ends.
class Inflater {
public:
    // Into the `size` bytes at `out`.
    Inflater(std::uint8_t* out, std::size_t size) : size_(size)
    {
        ready_ = inflateInit(&z_) == Z_OK;
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(size);
    }
    ~Inflater()
    {
        if (ready_) {
            inflateEnd(&z_);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Feeds one IDAT chunk's data; false once the stream is wrong, ends
    // early, runs on past its end or reaches further back than its window.
    bool feed(const Chunk& chunk)
    {
        if (!ready_ || ended_ || (at_start_ && !window_holds_image(chunk))) {
            return false;
        }
        at_start_ = false;
        z_.next_in = chunk.data;
        z_.avail_in = chunk.length;
        const int status = inflate(&z_, Z_NO_FLUSH);
        ended_ = status == Z_STREAM_END;
        if (ended_) {
            return z_.avail_out == 0 && z_.avail_in == 0;
        }
        return status == Z_OK && z_.avail_in == 0;
    }
    // Whether the stream ended with the last byte of the image.
    bool complete() const { return ended_; }

private:
    // Whether the stream's window (its first byte) is deflate's largest or
    // covers the whole image, so that one call here takes no distance that
    // libpng's row by row reading, held to that window, would refuse.
    bool window_holds_image(const Chunk& chunk) const
    {
        if (chunk.length == 0) {
            return false;
        }
        const unsigned window_bits = (chunk.data[0] >> 4) + 8u;
        return window_bits == 15 || (window_bits < 15 && size_ <= (std::size_t {1} << window_bits));
    }

    std::size_t size_ = 0;
    z_stream z_ {};
    bool ready_ = false;
    bool ended_ = false;
    bool at_start_ = true;
};

// The predictor of Paeth's filter.
std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the filter `filter` of the `n` bytes of `row` (one byte a pixel
// step), `up` the row above undone (zeros for the first); false for a
// filter that is none of the five.
bool unfilter_row(int filter, std::uint8_t* row, const std::uint8_t* up, std::size_t n)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (std::size_t x = 1; x < n; ++x) {
            row[x] = static_cast<std::uint8_t>(row[x] + row[x - 1]);
        }
        return true;
    case 2:
        for (std::size_t x = 0; x < n; ++x) {
            row[x] = static_cast<std::uint8_t>(row[x] + up[x]);
        }
        return true;
    case 3:
        row[0] = static_cast<std::uint8_t>(row[0] + up[0] / 2);
        for (std::size_t x = 1; x < n; ++x) {
            row[x] = static_cast<std::uint8_t>(row[x] + (row[x - 1] + up[x]) / 2);
        }
        return true;
    case 4:
        row[0] = static_cast<std::uint8_t>(row[0] + up[0]);
        for (std::size_t x = 1; x < n; ++x) {
            row[x] = static_cast<std::uint8_t>(row[x] + paeth(row[x - 1], up[x], up[x - 1]));
        }
        return true;
    default:
        return false;
    }
}

// Unpacks the `width` indices of `depth` bits each (first in the high bits)
// of the packed row `row` into `out`, one a byte.
void unpack_row(const std::uint8_t* row, int depth, std::uint32_t width, std::uint8_t* out)
{
    if (depth == 8) {
        std::memcpy(out, row, width);
        return;
    }
    const auto per_byte = static_cast<std::uint32_t>(8 / depth);
    const auto mask = static_cast<unsigned>((1 << depth) - 1);
    for (std::uint32_t x = 0; x < width; ++x) {
        const auto shift
            = static_cast<unsigned>(8 - depth) - (x % per_byte) * static_cast<unsigned>(depth);
        out[x]
            = static_cast<std::uint8_t>((static_cast<unsigned>(row[x / per_byte]) >> shift) & mask);
    }
}

// Undoes the filters of the inflated rows `filtered` of `header` into
// `picture`'s pixels; false for an unknown filter.
bool unfilter_image(std::uint8_t* filtered, const Header& header, PngPicture& picture)
{
    const std::size_t n = header.row_bytes;
    const std::vector<std::uint8_t> zeros(n, 0);
    picture.pixels.resize(static_cast<std::size_t>(header.width) * header.height);
    const std::uint8_t* up = zeros.data();
    for (std::uint32_t y = 0; y < header.height; ++y) {
        std::uint8_t* line = filtered + y * (n + 1);
        if (!unfilter_row(line[0], line + 1, up, n)) {
            return false;
        }
        unpack_row(line + 1, header.bit_depth, header.width,
            picture.pixels.data() + static_cast<std::size_t>(y) * header.width);
        up = line + 1;
    }
    return true;
}

// Walks the chunks after IHDR (at `at`), taking the palette and tRNS into
// `picture` and the pixels' stream into `inflater`; false for anything but
// the plain order ending with IEND.
bool walk_chunks(const std::uint8_t* data, std::size_t size, std::size_t at, PngPicture& picture,
    Inflater& inflater)
{
    bool trns = false;
    bool idat = false;
    for (Chunk chunk; chunk_at(data, size, at, chunk); at += 12 + std::size_t {chunk.length}) {
        const bool after_idat = idat;
        if (chunk.is("IEND")) {
            return chunk.length == 0 && idat && inflater.complete();
        }
        if (chunk.is("IDAT")) {
            idat = true;
            if (picture.palette.empty() || !inflater.feed(chunk)) {
                return false;
            }
        } else if (after_idat) {
            return false;
        } else if (chunk.is("PLTE")) {
            if (!take_plte(chunk, picture)) {
                return false;
            }
        } else if (!chunk.is("tRNS") || !take_trns(chunk, trns, picture)) {
            return false;
        } else {
            trns = true;
        }
    }
    return false;
}

} // namespace

bool decode_plain_png(
    const std::uint8_t* data, std::size_t size, PngLimit limit, PngPicture& picture)
{
    picture = PngPicture {};
    Header header;
    Chunk ihdr;
    if (size > kPlainPngMaxBytes || size < sizeof kSignature
        || std::memcmp(data, kSignature, sizeof kSignature) != 0
        || !chunk_at(data, size, sizeof kSignature, ihdr) || !read_ihdr(ihdr, header)
        || std::uint64_t {header.width} * header.height > limit.max_pixels) {
        return false;
    }
    picture.width = header.width;
    picture.height = header.height;
    picture.bit_depth = header.bit_depth;
    // Left unwritten: the stream must fill it to be taken.
    const std::size_t filtered_bytes = (header.row_bytes + 1) * header.height;
    const std::unique_ptr<std::uint8_t[]> filtered(new (std::nothrow) std::uint8_t[filtered_bytes]);
    if (!filtered) {
        return false;
    }
    Inflater inflater(filtered.get(), filtered_bytes);
    return walk_chunks(data, size, sizeof kSignature + 25, picture, inflater)
        && unfilter_image(filtered.get(), header, picture);
}
