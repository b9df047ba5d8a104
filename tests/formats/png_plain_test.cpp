// The quick zlib reading of plain indexed PNGs: every filter, bit depth and
// tRNS it takes gives libpng's own picture, and every picture outside the
// plain kind (interlaced, other chunks, damage, a window smaller than the
// image, data past the stream) is left to libpng.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "fileio/png_plain.h"
#include "fileio/pngio.h"

namespace celkit::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr PngLimit kLimit = {65535, "the test's limit"};

void put32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void put_chunk(Bytes& out, const char* type, const Bytes& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// How a test picture is written.
struct Plain {
    std::uint32_t width = 13;
    std::uint32_t height = 9;
    int depth = 8;
    int filter = -1; // -1: each row its own, 0 to 4 in turn
    std::size_t entries = 0; // 0: as many as the depth indexes
    Bytes trns;
    int window_bits = 15;
    int interlace = 0;
    Bytes before_idat; // a whole chunk put before the pixels
    Bytes after_stream; // bytes after the zlib stream, in its last IDAT
};

std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The rows of `p`, filtered as it says (bpp 1, as for every indexed depth).
Bytes filtered_rows(const Plain& p)
{
    const std::size_t n = (std::size_t {p.width} * static_cast<std::size_t>(p.depth) + 7) / 8;
    Bytes out;
    Bytes up(n, 0);
    std::uint32_t seed = 1;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        Bytes row(n);
        for (std::size_t x = 0; x < n; ++x) {
            // Runs and noise, so that every predictor meets ties and wraps.
            seed = seed * 1103515245u + 12345u;
            row[x] = x % 9 < 4 ? static_cast<std::uint8_t>(seed >> 16)
                               : static_cast<std::uint8_t>(y * 3);
        }
        const int f = p.filter >= 0 ? p.filter : static_cast<int>(y % 5);
        out.push_back(static_cast<std::uint8_t>(f));
        for (std::size_t x = 0; x < n; ++x) {
            const int a = x > 0 ? row[x - 1] : 0, b = up[x], c = x > 0 ? up[x - 1] : 0;
            const int pred = f == 1 ? a
                : f == 2            ? b
                : f == 3            ? (a + b) / 2
                : f == 4            ? paeth(a, b, c)
                                    : 0;
            out.push_back(static_cast<std::uint8_t>(row[x] - pred));
        }
        up = row;
    }
    return out;
}

Bytes deflated(const Bytes& data, int window_bits)
{
    z_stream z {};
    deflateInit2(&z, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<std::uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes png_of(const Plain& p)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32(ihdr, p.width);
    put32(ihdr, p.height);
    ihdr.insert(ihdr.end(),
        {static_cast<std::uint8_t>(p.depth), 3, 0, 0, static_cast<std::uint8_t>(p.interlace)});
    put_chunk(png, "IHDR", ihdr);
    const std::size_t entries = p.entries > 0 ? p.entries : std::size_t {1} << p.depth;
    Bytes plte;
    for (std::size_t k = 0; k < entries; ++k) {
        plte.insert(
            plte.end(), {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k * 3), 7});
    }
    put_chunk(png, "PLTE", plte);
    if (!p.trns.empty()) {
        put_chunk(png, "tRNS", p.trns);
    }
    png.insert(png.end(), p.before_idat.begin(), p.before_idat.end());
    Bytes z = deflated(filtered_rows(p), p.window_bits);
    z.insert(z.end(), p.after_stream.begin(), p.after_stream.end());
    const auto half = static_cast<long>(z.size() / 2);
    put_chunk(png, "IDAT", Bytes(z.begin(), z.begin() + half));
    put_chunk(png, "IDAT", Bytes(z.begin() + half, z.end()));
    put_chunk(png, "IEND", {});
    return png;
}

// The picture libpng alone reads (the reader told never to take the quick way).
bool libpng_reads(const Bytes& png, PngPicture& picture)
{
    return decode_indexed_png(png.data(), png.size(), kLimit, picture, PngWay::libpng).ok();
}

TEST(PngPlain, EveryFilterAndDepthGivesLibpngsPicture)
{
    std::vector<Plain> cases;
    for (const int depth : {1, 2, 4, 8}) {
        for (const int filter : {-1, 0, 1, 2, 3, 4}) {
            for (const std::uint32_t width : {1u, 7u, 64u}) {
                Plain p;
                p.depth = depth;
                p.filter = filter;
                p.width = width;
                cases.push_back(p);
            }
        }
        Plain longer; // a palette longer than the depth indexes: taken whole
        longer.depth = depth;
        longer.entries = 256;
        cases.push_back(longer);
        Plain clear; // tRNS: the first clear entry is the transparent index
        clear.depth = depth;
        clear.trns = depth == 1 ? Bytes {255, 0} : Bytes {255, 128, 0, 0};
        cases.push_back(clear);
    }
    for (const Plain& p : cases) {
        const Bytes png = png_of(p);
        const std::string what = "depth " + std::to_string(p.depth) + " filter "
            + std::to_string(p.filter) + " width " + std::to_string(p.width);
        PngPicture quick;
        PngPicture slow;
        ASSERT_TRUE(decode_plain_png(png.data(), png.size(), kLimit, quick)) << what;
        ASSERT_TRUE(libpng_reads(png, slow)) << what;
        EXPECT_EQ(quick.pixels, slow.pixels) << what;
        EXPECT_EQ(quick.palette, slow.palette) << what;
        EXPECT_EQ(quick.transparent_index, slow.transparent_index) << what;
        EXPECT_EQ(quick.width, slow.width) << what;
        EXPECT_EQ(quick.bit_depth, slow.bit_depth) << what;
    }
}

TEST(PngPlain, LeavesAllButPlainPicturesToLibpng)
{
    struct Case {
        const char* what;
        void (*change)(Plain&);
        std::size_t flipped; // a byte changed after writing, 0 for none
    };
    static Bytes extra;
    static Bytes twice;
    put_chunk(extra, "gAMA", {0, 0, 0xB1, 0x8F});
    put_chunk(twice, "PLTE", {1, 2, 3});
    const Case cases[] = {
        {"interlaced", [](Plain& p) { p.interlace = 1; }, 0},
        {"another chunk", [](Plain& p) { p.before_idat = extra; }, 0},
        {"two palettes", [](Plain& p) { p.before_idat = twice; }, 0},
        {"a window smaller than the image",
            [](Plain& p) {
                p.width = 64;
                p.height = 64;
                p.window_bits = 9;
            },
            0},
        {"data past the stream",
            [](Plain& p) {
                p.after_stream = {1, 2, 3};
            },
            0},
        {"a tRNS longer than the depth indexes",
            [](Plain& p) {
                p.depth = 1;
                p.entries = 4;
                p.trns = {255, 255, 0};
            },
            0},
        {"more pixels than the limit",
            [](Plain& p) {
                p.width = 256;
                p.height = 256;
            },
            0},
        {"a wrong check sum", [](Plain&) {}, 40},
    };
    for (const Case& c : cases) {
        Plain plain;
        c.change(plain);
        Bytes png = png_of(plain);
        if (c.flipped > 0) {
            png[c.flipped] ^= 1;
        }
        PngPicture picture;
        EXPECT_FALSE(decode_plain_png(png.data(), png.size(), kLimit, picture)) << c.what;
    }
}

} // namespace
} // namespace celkit::test
