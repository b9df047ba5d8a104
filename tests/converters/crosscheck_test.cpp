// Cross-checks with PCX files no one here wrote: pictures saved by PIL and
// by netpbm's ppmtopcx, decoded by celkit and compared with that tool's own
// reading of the same file.  Also checks that PIL reads the sample art
// written by celkit's PCX writer as celkit does.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "svga/pcx2mem.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const char* const kPython = "/usr/bin/python3";

// Saves (with `save`) a P-mode picture of random runs and prints the file's
// pixels as PIL reads them back.  argv: width height seed path save
const char* const kPilScript = R"(
import random, sys
from PIL import Image
w, h, seed, path, save = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5] == 'save'
if save:
    rng = random.Random(seed)
    data = []
    while len(data) < w * h:
        data += [rng.randrange(256)] * rng.choice([1, 1, 2, 5, 70])
    im = Image.new('P', (w, h))
    im.putdata(data[:w * h])
    im.putpalette([rng.randrange(256) for _ in range(768)])
    im.save(path, format='PCX')
im = Image.open(path)
assert im.mode == 'P', im.mode
sys.stdout.buffer.write(im.tobytes())
sys.stdout.buffer.write(bytes(im.getpalette()[:768]))
)";

bool have(const char* program)
{
    return fs::exists(program);
}

// celkit's reading of `path`: the decoded stream and the palette.
struct Decoded {
    Bytes stream;
    Bytes palette;
    std::uint16_t bytes_per_line = 0;
    PcxReport report;
};

Decoded decode(const fs::path& path)
{
    Decoded d;
    d.stream.assign(kPictureBufferBytes, 0);
    d.palette.assign(kPaletteBytes, 0);
    EXPECT_EQ(PcxToMem2(path.c_str(), d.stream.data(), d.palette.data(), &d.report), 1) << path;
    const Bytes file = read_bytes(path);
    d.bytes_per_line = static_cast<std::uint16_t>(file[66] | (file[67] << 8));
    return d;
}

// Compares the rows that fit in the 65535-byte output with `pixels`
// (width x height, no padding), stepping over each stored row's pad bytes.
void expect_same_rows(
    const Decoded& d, const Bytes& pixels, int width, int height, const std::string& what)
{
    int rows_checked = 0;
    for (int y = 0; y < height; ++y) {
        const std::size_t from = static_cast<std::size_t>(y) * d.bytes_per_line;
        if (from + static_cast<std::size_t>(width) > d.report.pixel_bytes) {
            break;
        }
        const Bytes ours(d.stream.begin() + static_cast<long>(from),
            d.stream.begin() + static_cast<long>(from + width));
        const Bytes theirs(pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
        ASSERT_EQ(ours, theirs) << what << ", row " << y;
        ++rows_checked;
    }
    EXPECT_EQ(
        rows_checked, std::min(height, static_cast<int>(kPictureBufferBytes / d.bytes_per_line)))
        << what;
}

// PIL's reading of `path`: indices, then its 768-byte palette.
Bytes pil_read(const fs::path& path, int width, int height, int seed, bool save)
{
    const auto r = run_process(kPython,
        {"-c", kPilScript, std::to_string(width), std::to_string(height), std::to_string(seed),
            path.string(), save ? "save" : "read"});
    EXPECT_EQ(r.status, 0) << r.err;
    return Bytes(r.out.begin(), r.out.end());
}

TEST(CrossCheck, PicturesSavedByPil)
{
    if (!have(kPython)) {
        GTEST_SKIP() << "python3 with PIL is not installed";
    }
    TempDir dir;
    struct Size {
        int width, height;
    };
    int seed = 1;
    for (const Size s :
        {Size {64, 64}, Size {33, 17}, Size {1, 1}, Size {200, 150}, Size {640, 480}}) {
        const std::string what = std::to_string(s.width) + " x " + std::to_string(s.height);
        const fs::path path = dir / (what + ".pcx");
        const Bytes pil = pil_read(path, s.width, s.height, seed++, true);
        const std::size_t n = static_cast<std::size_t>(s.width * s.height);
        ASSERT_EQ(pil.size(), n + 768) << what;
        const Decoded d = decode(path);
        EXPECT_EQ(Sprite_xsize, s.width);
        EXPECT_EQ(Sprite_ysize, s.height);
        expect_same_rows(
            d, Bytes(pil.begin(), pil.begin() + static_cast<long>(n)), s.width, s.height, what);
        for (std::size_t i = 0; i < 768; ++i) {
            ASSERT_EQ(
                d.palette[i], static_cast<std::uint8_t>(static_cast<std::int8_t>(pil[n + i]) >> 2))
                << what << ", palette byte " << i;
        }
    }
}

// A P6 picture of `width` x `height` using at most 200 colours.
std::string ppm_picture(int width, int height)
{
    std::mt19937 rng(7);
    std::vector<std::array<std::uint8_t, 3>> colours(200);
    for (auto& c : colours) {
        c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
            static_cast<std::uint8_t>(rng())};
    }
    std::ostringstream out;
    out << "P6\n" << width << " " << height << "\n255\n";
    std::size_t k = 0;
    for (int i = 0; i < width * height; ++i) {
        if (rng() % 4 == 0) {
            k = rng() % colours.size();
        }
        out.write(reinterpret_cast<const char*>(colours[k].data()), 3);
    }
    return out.str();
}

TEST(CrossCheck, PicturesSavedByPpmtopcx)
{
    if (!have("/usr/bin/ppmtopcx") || !have("/usr/bin/pcxtoppm")) {
        GTEST_SKIP() << "netpbm is not installed";
    }
    TempDir dir;
    struct Size {
        int width, height;
    };
    for (const Size s : {Size {40, 20}, Size {33, 7}, Size {300, 200}}) {
        const std::string what = std::to_string(s.width) + " x " + std::to_string(s.height);
        ProcessOptions to_pcx;
        to_pcx.stdin_text = ppm_picture(s.width, s.height);
        const auto encoded = run_process("/usr/bin/ppmtopcx", {"-8bit"}, to_pcx);
        ASSERT_EQ(encoded.status, 0) << encoded.err;
        const fs::path path = dir / "n.pcx";
        write_bytes(path, Bytes(encoded.out.begin(), encoded.out.end()));
        const auto back = run_process("/usr/bin/pcxtoppm", {path.string()});
        ASSERT_EQ(back.status, 0) << back.err;
        // pcxtoppm's reading: a P6 header of three lines, then RGB.
        std::size_t at = 0;
        for (int line = 0; line < 3; ++line) {
            at = back.out.find('\n', at) + 1;
        }
        const std::string rgb = back.out.substr(at);
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(s.width * s.height * 3)) << what;

        const Decoded d = decode(path);
        const Bytes file = read_bytes(path);
        const std::size_t palette_at = file.size() - 768;
        Bytes ours_rgb;
        Bytes theirs_rgb(rgb.begin(), rgb.end());
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                const std::uint8_t index
                    = d.stream[static_cast<std::size_t>(y * d.bytes_per_line + x)];
                for (int c = 0; c < 3; ++c) {
                    ours_rgb.push_back(file[palette_at + 3u * index + static_cast<unsigned>(c)]);
                }
            }
        }
        EXPECT_EQ(ours_rgb, theirs_rgb) << what;
    }
}

TEST(CrossCheck, PilReadsSampleArtAsCelkitDoes)
{
    if (!have(kPython)) {
        GTEST_SKIP() << "python3 with PIL is not installed";
    }
    const fs::path art = fs::path(CELKIT_BINARY_DIR) / "art";
    struct Art {
        const char* name;
        int width, height;
    };
    for (const Art a : {Art {"walk_0.pcc", 64, 64}, Art {"walk_13.pcc", 64, 64},
             Art {"odd_33x20.pcc", 33, 20}, Art {"title.pcx", 640, 480}}) {
        const Bytes pil = pil_read(art / a.name, a.width, a.height, 0, false);
        const std::size_t n = static_cast<std::size_t>(a.width * a.height);
        ASSERT_EQ(pil.size(), n + 768) << a.name;
        const Decoded d = decode(art / a.name);
        expect_same_rows(
            d, Bytes(pil.begin(), pil.begin() + static_cast<long>(n)), a.width, a.height, a.name);
    }
}

} // namespace
} // namespace celkit::test
