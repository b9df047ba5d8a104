/*
 * Builds celkit's sprite, animation and palette files in memory, and runs PIL and ImageMagick as
 * child processes to write pictures or read them back. The builders stack: an animation is a count
 * followed by sprite files, and a sprite file is one record made from a frame. Every PIL job goes
 * through pil, and pil_read takes apart the bytes that the script's read job writes, so that job's
 * header line and the parsing here must change together. Child processes start in the test's
 * folder, which is why plain file names are enough as arguments. A failed run is recorded with
 * EXPECT, so the helper still returns and the test goes on.
 */
#include "tests/converters/exchange_fixture.h"

#include <algorithm>
#include <sstream>

#include "platform/dac.h"

namespace celkit::test {
namespace {

// Absolute paths, because the child processes are started in the test's folder and not where the
// tests were launched.
const char* const kPython = "/usr/bin/python3";
const char* const kConvert = "/usr/bin/convert";

// The helper script: argv[1] names the job.
//   read PATH                     header line, palette, every frame's indices
//   p PATH W H BITS SEED [CLEAR [PALSEED]]
//                                 a P picture of random indices below 2**BITS,
//                                 saved with that many bits a pixel (and
//                                 index CLEAR transparent, none for "-", or
//                                 "alpha:A0,A1,..." for a tRNS chunk of those
//                                 alphas; the palette from PALSEED where given)
//   rgb PATH W H COLOURS SEED     an RGB picture of COLOURS colours, none grey
//   mode PATH MODE W H            a blank picture of PIL mode MODE
//   plte PATH BITS ENTRIES        an indexed 8 x 1 PNG of BITS a pixel whose
//                                 PLTE has ENTRIES entries, entry k (k, k, 255 - k)
//   raw PATH PIXELS PLTE          an 8-bit indexed N x 1 PNG of the N indices
//                                 PIXELS ("1,2,3"), its PLTE exactly the
//                                 bytes PLTE ("r,g,b,r,g,b")
const char* const kPilScript = R"(
import random, struct, sys, zlib
from PIL import Image, GifImagePlugin
GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY
job, path, a = sys.argv[1], sys.argv[2], [x for x in sys.argv[3:]]
def chunk(kind, data):  # one PNG chunk, written by hand
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
if job == 'read':
    im = Image.open(path)
    n = getattr(im, 'n_frames', 1)
    pal = bytes(im.getpalette() or [])
    clear = im.info.get('transparency', -1)
    head = '%s %d %d %d %d %d %d\n' % (im.mode, im.width, im.height,
        clear if isinstance(clear, int) else -2, im.info.get('duration', -1), n, len(pal))
    frames = []
    for i in range(n):
        im.seek(i)
        assert im.mode == 'P', (i, im.mode)
        frames.append(im.tobytes())
    sys.stdout.buffer.write(head.encode() + pal + b''.join(frames))
elif job == 'p':
    w, h, bits, seed = map(int, a[:4])
    rng = random.Random(seed)
    im = Image.new('P', (w, h))
    im.putdata([rng.randrange(1 << bits) for _ in range(w * h)])
    palette_rng = random.Random(int(a[5])) if len(a) > 5 else rng
    im.putpalette([palette_rng.randrange(256) for _ in range(3 << bits)])
    options = {'bits': bits} if bits < 8 else {}
    if len(a) > 4 and a[4].startswith('alpha:'):
        options['transparency'] = bytes(map(int, a[4][6:].split(',')))
    elif len(a) > 4 and a[4] != '-':
        options['transparency'] = int(a[4])
    im.save(path, **options)
elif job == 'rgb':
    w, h, n, seed = map(int, a)
    rng = random.Random(seed)
    colours = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(n)]
    colours = [(r, g, b if b not in (r, g) else (b + 1) % 256) for r, g, b in colours]
    im = Image.new('RGB', (w, h))
    im.putdata([colours[i % n] if i < n else colours[rng.randrange(n)] for i in range(w * h)])
    im.save(path)
elif job == 'mode':
    Image.new(a[0], (int(a[1]), int(a[2]))).save(path)
elif job == 'plte':
    bits, entries = int(a[0]), int(a[1])
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 8, 1, bits, 3, 0, 0, 0))
    plte = b''.join(bytes([k % 256, k % 256, 255 - k % 256]) for k in range(entries))
    row = bytes([0]) + bytes([0x5A] * bits)  # 8 pixels of BITS each
    png += chunk(b'PLTE', plte) + chunk(b'IDAT', zlib.compress(row))
    open(path, 'wb').write(png + chunk(b'IEND', b''))
elif job == 'raw':
    pixels, plte = bytes(map(int, a[0].split(','))), bytes(map(int, a[1].split(',')))
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', len(pixels), 1, 8, 3, 0, 0, 0))
    png += chunk(b'PLTE', plte) + chunk(b'IDAT', zlib.compress(b'\0' + pixels))
    open(path, 'wb').write(png + chunk(b'IEND', b''))
)";

} // namespace

// Fills the pixels row by row from the top, the order the sprite record keeps. Values wrap at 256:
// with seed 0, pixel (20, 10) is 140 + 130 = 270, stored as 14.
Frame pattern_frame(std::int16_t width, std::int16_t height, int seed)
{
    Frame f {width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            f.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 13 + seed) & 0xFF));
        }
    }
    return f;
}

Bytes sprite_file(const Frame& frame)
{
    return sprite_record(frame.width, frame.height, frame.pixels);
}

// Nothing but the count stands before the records, so a reader finds each frame by adding up the
// sizes of those before it. Three 8 x 8 frames give 2 + 3 * 68 = 206 bytes, with records at
// offsets 2, 70 and 138.
Bytes animation_file(const std::vector<Frame>& frames)
{
    // The count is 16 bits, low byte first; three frames are written as 3, 0. A count above 65535
    // would lose its upper bits here.
    Bytes b = {static_cast<std::uint8_t>(frames.size() & 0xFF),
        static_cast<std::uint8_t>(frames.size() >> 8)};
    for (const Frame& f : frames) {
        const Bytes record = sprite_file(f);
        b.insert(b.end(), record.begin(), record.end());
    }
    return b;
}

Bytes distinct_palette_file()
{
    Bytes pal;
    // Red holds the low six bits of k and green its top two, as 5, 21, 37 or 53, so that pair
    // alone tells every index apart. Blue depends only on k modulo 64 and adds variety, not
    // distinctness. Entry 200 is (8, 53, 59). All three stay below 64, as 6-bit values must.
    for (int k = 0; k < 256; ++k) {
        pal.push_back(static_cast<std::uint8_t>(k & 63));
        pal.push_back(static_cast<std::uint8_t>((k >> 6) * 16 + 5));
        pal.push_back(static_cast<std::uint8_t>((k * 7 + 3) & 63));
    }
    return pal;
}

std::array<std::uint8_t, 3> shown_colour(const Bytes& pal, int k)
{
    std::array<std::uint8_t, 3> c {};
    for (int i = 0; i < 3; ++i) {
        // Only the low six bits count, so the mask comes before the widening. Entry k starts at
        // byte 3 * k; there is no range check, so pal must hold that entry in full.
        c[static_cast<std::size_t>(i)] = pc::dac_to_8bit(
            static_cast<std::uint8_t>(pal[static_cast<std::size_t>(3 * k + i)] & 63));
    }
    return c;
}

std::string ExchangeTest::pil(const std::vector<std::string>& args)
{
    // With -c, Python puts "-c" itself in sys.argv[0], so args[0] arrives as argv[1], the job's
    // name. The failure message below reads args[0] too, so args must not be empty.
    std::vector<std::string> all = {"-c", kPilScript};
    all.insert(all.end(), args.begin(), args.end());
    ProcessOptions options;
    options.cwd = dir.path();
    const auto r = run_process(kPython, all, options);
    EXPECT_EQ(r.status, 0) << "PIL " << args[0] << ": " << r.err;
    return r.out;
}

PilReading ExchangeTest::pil_read(const std::string& name)
{
    const std::string out = pil({"read", name});
    PilReading reading;
    // Only the first newline ends the header. The palette and index bytes after it may hold the
    // value 10 as well, so the rest is cut up by counts and never searched.
    const std::size_t end = out.find('\n');
    if (end == std::string::npos) {
        ADD_FAILURE() << "PIL could not read " << name;
        return reading;
    }
    // The fields are split at blanks in the order the script prints them, for example "P 20 10 0
    // -1 1 768": one 20 x 10 frame, index 0 transparent, no delay, 768 palette bytes.
    std::istringstream head(out.substr(0, end));
    std::size_t frames = 0;
    std::size_t palette_bytes = 0;
    head >> reading.mode >> reading.width >> reading.height >> reading.transparency
        >> reading.duration_ms >> frames >> palette_bytes;
    std::size_t at = end + 1;
    reading.palette.assign(
        out.begin() + static_cast<long>(at), out.begin() + static_cast<long>(at + palette_bytes));
    at += palette_bytes;
    // PIL hands out P pixels as one byte each, however few bits a pixel the file used, so a frame
    // is simply width times height bytes.
    const std::size_t frame_bytes
        = static_cast<std::size_t>(reading.width) * static_cast<std::size_t>(reading.height);
    // Stops at the last whole frame when the output is shorter than the header says; the count
    // check after the loop then reports what is missing.
    for (std::size_t i = 0; i < frames && at + frame_bytes <= out.size(); ++i, at += frame_bytes) {
        reading.frames.emplace_back(
            out.begin() + static_cast<long>(at), out.begin() + static_cast<long>(at + frame_bytes));
    }
    EXPECT_EQ(reading.frames.size(), frames) << name;
    return reading;
}

// The result is bare samples with no header: 4 bytes a pixel, so frame n of a W x H animation
// starts at n * W * H * 4. The caller has to know the size.
Bytes ExchangeTest::magick_rgba(const std::string& name)
{
    ProcessOptions options;
    options.cwd = dir.path();
    const auto r = run_process(kConvert, {name, "-coalesce", "-depth", "8", "rgba:-"}, options);
    EXPECT_EQ(r.status, 0) << "ImageMagick: " << r.err;
    return Bytes(r.out.begin(), r.out.end());
}

void ExchangeTest::magick(const std::vector<std::string>& args)
{
    ProcessOptions options;
    options.cwd = dir.path();
    const auto r = run_process(kConvert, args, options);
    EXPECT_EQ(r.status, 0) << "ImageMagick: " << r.err;
}

// The caller takes `before` once the input files are in place and before the run, otherwise they
// would count as new. Only names are compared here, not contents, so an overwritten file needs a
// check of its own.
void ExchangeTest::expect_refused(const ProcessResult& r, const std::vector<std::string>& before,
    const std::string& file, const std::string& what)
{
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // The colons on both sides pin the name down as a field of its own, so a longer name that
    // merely contains it does not pass.
    EXPECT_NE(r.err.find(": " + file + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(what), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(dir.names(), before) << r.err;
}

} // namespace celkit::test
