// Truecolour and greyscale art: refused by pngcel unless --quantise is given,
// then reduced to one palette (new, or the palette file given) with index 0
// for the transparent pixels; and the 24-bit PCX of today's encoders refused
// by the PCX readers with its depth named.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/converters/exchange_fixture.h"

namespace celkit::test {
namespace {

const char* const kPython = "/usr/bin/python3";
const char* const kConvert = "/usr/bin/convert";

using Rgba = std::array<std::uint8_t, 4>;

// The picture both encoders are given, as raw RGBA bytes.
struct RawPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
};

// A 6-bit level widened as the window shows it.
std::uint8_t widened(int level)
{
    return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

// A `width` x `height` picture of `colours` colours of the colour table's
// 64 levels (grey ones when `grey`), every `clear_every`-th pixel
// transparent (alpha 0, its colour left as noise; 0 for none).
RawPicture few_colours(int width, int height, int colours, int clear_every, bool grey, int seed)
{
    RawPicture p {width, height, {}};
    std::vector<Rgba> palette;
    for (int k = 0; k < colours; ++k) {
        const int r = (k * 37 + seed) % 64;
        const int g = grey ? r : (k * 11 + 3 * seed) % 64;
        const int b = grey ? r : k / 4;
        palette.push_back({widened(r), widened(g), widened(b), 255});
    }
    for (int i = 0; i < width * height; ++i) {
        const bool clear = clear_every > 0 && i % clear_every == 0;
        p.pixels.push_back(clear ? Rgba {static_cast<std::uint8_t>(i), 7, 9, 0}
                                 : palette[static_cast<std::size_t>(i % colours)]);
    }
    return p;
}

Bytes raw_bytes(const RawPicture& p)
{
    Bytes b;
    for (const Rgba& px : p.pixels) {
        b.insert(b.end(), px.begin(), px.end());
    }
    return b;
}

int squared(const std::array<std::uint8_t, 3>& a, const Rgba& b)
{
    int sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return sum;
}

// The encoders' PNG of a raw picture.
enum class Encoder { pil, magick };

class Truecolour : public ExchangeTest {
protected:
    // Writes `p` as the PNG `name` through `encoder`, of the PIL mode `mode`
    // (RGB, RGBA, L, LA; ImageMagick: RGB, RGBA or LA as PNG24, PNG32 or
    // grey with alpha), never as an indexed PNG.
    void encode(
        Encoder encoder, const RawPicture& p, const std::string& mode, const std::string& name)
    {
        put("in.raw", raw_bytes(p));
        const std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
        ProcessOptions options;
        options.cwd = dir.path();
        ProcessResult made;
        if (encoder == Encoder::pil) {
            made = run_process(kPython,
                {"-c",
                    "import sys\nfrom PIL import Image\n"
                    "w, h = map(int, sys.argv[1].split('x'))\n"
                    "im = Image.frombytes('RGBA', (w, h), open('in.raw', 'rb').read())\n"
                    "im.convert(sys.argv[2]).save(sys.argv[3])\n",
                    size, mode, name},
                options);
        } else {
            const std::string kind = mode == "RGB" ? "PNG24:" : mode == "LA" ? "PNG:" : "PNG32:";
            std::vector<std::string> args = {"-size", size, "-depth", "8", "rgba:in.raw"};
            if (mode == "LA") {
                args.insert(args.end(), {"-colorspace", "Gray", "-define", "png:color-type=4"});
            }
            args.push_back(kind + name);
            made = run_process(kConvert, args, options);
        }
        ASSERT_EQ(made.status, 0) << made.err;
        const Bytes png = get(name);
        ASSERT_GT(png.size(), 26u);
        ASSERT_NE(png[25], 3) << name << " came out indexed";
    }

    // The pixels of the sprite file `name`, after its sizes.
    Bytes sprite_pixels(const std::string& name, int width, int height)
    {
        const Bytes spr = get(name);
        EXPECT_EQ(spr.size(), 4u + static_cast<std::size_t>(width * height)) << name;
        return Bytes(spr.begin() + std::min<long>(4, static_cast<long>(spr.size())), spr.end());
    }

    // Expects every pixel of `indices` to be 0 where `p` is transparent and,
    // elsewhere, an index other than 0 that `pal` shows in the very colour
    // of `p` (alpha dropped where `alpha` is false).
    void expect_exact(const RawPicture& p, const Bytes& indices, const Bytes& pal, bool alpha,
        const std::string& what)
    {
        ASSERT_EQ(indices.size(), p.pixels.size()) << what;
        int wrong = 0;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const Rgba& px = p.pixels[i];
            const int k = indices[i];
            const bool clear = alpha && px[3] == 0;
            const bool right = clear ? k == 0 : k != 0 && squared(shown_colour(pal, k), px) == 0;
            if (!right && wrong++ < 3) {
                ADD_FAILURE() << what << ": pixel " << i << " is index " << k;
            }
        }
        EXPECT_EQ(wrong, 0) << what;
    }
};

TEST_F(Truecolour, RefusedByDefaultWithTheOptionNamed)
{
    const RawPicture p = few_colours(16, 8, 40, 5, false, 1);
    encode(Encoder::pil, p, "RGB", "pil_rgb.png");
    encode(Encoder::pil, p, "RGBA", "pil_rgba.png");
    encode(Encoder::pil, p, "L", "pil_l.png");
    encode(Encoder::magick, p, "RGB", "im_rgb.png");
    put("walk_1.png", get("pil_rgb.png"));
    const std::vector<std::vector<std::string>> runs = {
        {"sprite", "pil_rgb.png", "out.spr"},
        {"sprite", "pil_rgba.png", "out.spr"},
        {"sprite", "pil_l.png", "out.spr"},
        {"sprite", "im_rgb.png", "out.spr"},
        {"reel", "walk_", "out.ani"},
        {"sheet", "im_rgb.png", "out.ani", "8", "8"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const auto before = dir.names();
        const auto r = run("pngcel", args);
        const std::string file = args[0] == "reel" ? "walk_1.png" : args[1];
        expect_refused(r, before, file,
            "not indexed: only palette pictures are read, unless "
            "pngcel --quantise reduces it to a palette");
    }
}

TEST_F(Truecolour, FewColoursComeBackExactlyWithTransparentAtZero)
{
    struct Case {
        Encoder encoder;
        const char* mode;
        bool grey;
        bool alpha;
        const char* dither;
    };
    const Case cases[] = {
        {Encoder::pil, "RGBA", false, true, "--dither=on"},
        {Encoder::pil, "RGB", false, false, "--dither=off"},
        {Encoder::pil, "LA", true, true, "--dither=on"},
        {Encoder::pil, "L", true, false, "--dither=on"},
        {Encoder::magick, "RGBA", false, true, "--dither=on"},
        {Encoder::magick, "RGB", false, false, "--dither=off"},
        {Encoder::magick, "LA", true, true, "--dither=off"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.encoder == Encoder::pil ? "PIL " : "ImageMagick ")
            + c.mode + " " + c.dither;
        // 255 colours, or the 64 greys, and transparent pixels besides where
        // the PNG has alpha.
        const RawPicture p = few_colours(60, 40, c.grey ? 64 : 255, c.alpha ? 7 : 0, c.grey, 3);
        encode(c.encoder, p, c.mode, "a.png");
        const auto r = run("pngcel",
            {"--quantise", c.dither, "--write-palette=a.pal", "sprite", "a.png", "a.spr"});
        ASSERT_EQ(r.status, 0) << what << ": " << r.err;
        EXPECT_EQ(r.err, "") << what;
        expect_exact(p, sprite_pixels("a.spr", 60, 40), get("a.pal"), c.alpha, what);
    }
}

TEST_F(Truecolour, GivenPaletteTakesTheNearestColoursAndNeverIndexZero)
{
    // Every pixel is near one colour of the palette file (0 to 3 off in each
    // value, far less than the colours lie apart), index 0's colour among
    // them, which an opaque pixel must not take.
    const Bytes pal = distinct_palette_file();
    put("game.pal", pal);
    RawPicture p {64, 32, {}};
    std::vector<int> meant;
    for (int i = 0; i < p.width * p.height; ++i) {
        const int k = (i * 29) % 256;
        const auto c = shown_colour(pal, k);
        const int off = i % 4;
        const auto near = [&](std::size_t n) {
            return static_cast<std::uint8_t>(c[n] < 128 ? c[n] + off : c[n] - off);
        };
        const bool clear = i % 9 == 4;
        p.pixels.push_back(
            {near(0), near(1), near(2), clear ? std::uint8_t {0} : std::uint8_t {200}});
        meant.push_back(clear ? 0 : k);
    }
    encode(Encoder::pil, p, "RGBA", "a.png");
    const auto mapped = run(
        "pngcel", {"--quantise", "--palette=game.pal", "--dither=off", "sprite", "a.png", "a.spr"});
    ASSERT_EQ(mapped.status, 0) << mapped.err;
    const Bytes indices = sprite_pixels("a.spr", p.width, p.height);
    ASSERT_EQ(indices.size(), meant.size());
    int wrong = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // Index 0's colour is also shown by no other entry: an opaque pixel
        // of it takes the nearest of entries 1 to 255.
        const bool zero_colour = meant[i] == 0 && p.pixels[i][3] != 0;
        const bool right = zero_colour ? indices[i] != 0 : indices[i] == meant[i];
        if (!right && wrong++ < 3) {
            ADD_FAILURE() << "pixel " << i << ": index " << int {indices[i]} << ", meant "
                          << meant[i];
        }
    }
    EXPECT_EQ(wrong, 0);
    // Dithered, the colours may spread, but never onto index 0.
    const auto dithered
        = run("pngcel", {"--quantise", "--palette=game.pal", "sprite", "a.png", "d.spr"});
    ASSERT_EQ(dithered.status, 0) << dithered.err;
    const Bytes spread = sprite_pixels("d.spr", p.width, p.height);
    for (std::size_t i = 0; i < spread.size(); ++i) {
        ASSERT_EQ(spread[i] == 0, p.pixels[i][3] == 0) << "pixel " << i;
    }
}

TEST_F(Truecolour, ReelAndSheetShareOnePaletteBuiltFromEveryFrame)
{
    // Three frames of 80 colours each, none shared: a palette built from the
    // first frame alone would miss the others' colours.
    std::vector<RawPicture> frames;
    RawPicture sheet {60, 20, std::vector<Rgba>(60 * 20)};
    for (int f = 0; f < 3; ++f) {
        RawPicture p {20, 20, {}};
        for (int i = 0; i < 400; ++i) {
            const int k = i % 80;
            p.pixels.push_back(i % 11 == 0
                    ? Rgba {1, 2, 3, 0}
                    : Rgba {widened(k % 64), widened(f * 20 + k / 8), widened(63 - f * 16), 255});
            sheet.pixels[static_cast<std::size_t>((i / 20) * 60 + f * 20 + i % 20)]
                = p.pixels.back();
        }
        encode(f == 1 ? Encoder::magick : Encoder::pil, p, "RGBA",
            "walk_" + std::to_string(f + 1) + ".png");
        frames.push_back(p);
    }
    encode(Encoder::pil, sheet, "RGBA", "sheet.png");
    const auto reel
        = run("pngcel", {"--quantise", "--write-palette=walk.pal", "reel", "walk_", "walk.ani"});
    ASSERT_EQ(reel.status, 0) << reel.err;
    EXPECT_NE(reel.out.find("Success !! 3 frames walk_1.png .. walk_3.png"), std::string::npos)
        << reel.out;
    // Quiet, each file written is one line: the animation, then its palette.
    ProcessOptions quiet;
    quiet.environment = {{"CELKIT_QUIET", "1"}};
    const auto listed = run(
        "pngcel", {"--quantise", "--write-palette=walk.pal", "reel", "walk_", "walk.ani"}, quiet);
    EXPECT_EQ(listed.out, "walk.ani\nwalk.pal\n");
    const auto cut = run("pngcel",
        {"--quantise", "--write-palette=sheet.pal", "sheet", "sheet.png", "sheet.ani", "20", "20"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    for (const char* job : {"walk", "sheet"}) {
        const Bytes ani = get(std::string(job) + ".ani");
        ASSERT_EQ(ani.size(), 2u + 3 * (4 + 400)) << job;
        EXPECT_EQ(ani[0], 3) << job;
        for (std::size_t f = 0; f < 3; ++f) {
            const auto at = ani.begin() + static_cast<long>(2 + f * 404 + 4);
            expect_exact(frames[f], Bytes(at, at + 400), get(std::string(job) + ".pal"), true,
                std::string(job) + " frame " + std::to_string(f + 1));
        }
    }
    // Mapped onto the palette just made, the frames come out the same.
    const auto again
        = run("pngcel", {"--quantise", "--palette=walk.pal", "reel", "walk_", "again.ani"});
    ASSERT_EQ(again.status, 0) << again.err;
    const auto shown = [this](const std::string& ani, const std::string& pal) {
        std::vector<std::array<std::uint8_t, 3>> colours;
        const Bytes a = get(ani);
        const Bytes p = get(pal);
        for (std::size_t f = 0; f < 3; ++f) {
            for (std::size_t i = 0; i < 400; ++i) {
                colours.push_back(shown_colour(p, a[2 + f * 404 + 4 + i]));
            }
        }
        return colours;
    };
    EXPECT_EQ(shown("again.ani", "walk.pal"), shown("walk.ani", "walk.pal"));
}

TEST_F(Truecolour, OptionsThatDoNotFitAreRefusedWithNothingWritten)
{
    encode(Encoder::pil, few_colours(8, 8, 10, 0, false, 1), "RGB", "a.png");
    put("short.pal", Bytes(100, 1));
    put("out.spr", {1, 2, 3});
    struct Case {
        std::vector<std::string> args;
        std::string file;
        std::string what;
    };
    const Case cases[] = {
        {{"--palette=short.pal", "sprite", "a.png", "out.spr"}, "--palette=short.pal",
            "--palette, --dither and --write-palette go with --quantise"},
        {{"--dither=off", "sprite", "a.png", "out.spr"}, "--dither=off", "go with --quantise"},
        {{"--dither=maybe", "sprite", "a.png", "out.spr"}, "--dither=maybe",
            "not an option of pngcel"},
        {{"--quantise", "--zero=3", "sprite", "a.png", "out.spr"}, "--zero=3",
            "--zero does not go with it"},
        {{"--quantise", "--palette=short.pal", "--write-palette=n.pal", "sprite", "a.png",
             "out.spr"},
            "--write-palette=n.pal", "but --palette gives one"},
        {{"--quantise", "--palette=short.pal", "sprite", "a.png", "out.spr"}, "short.pal",
            "too short for a palette file: 100 bytes, not 768"},
        {{"--quantise", "--palette=none.pal", "sprite", "a.png", "out.spr"}, "none.pal", ""},
        {{"--quantise", "--palette=short.pal", "palette", "a.png", "out.pal"}, "a.png",
            "the palette job builds a palette"},
        {{"--quantise", "--write-palette=-", "sprite", "a.png", "-"}, "-",
            "both go to standard output"},
    };
    for (const Case& c : cases) {
        const auto before = dir.names();
        const auto r = run("pngcel", c.args);
        expect_refused(r, before, c.file, c.what);
        EXPECT_EQ(get("out.spr"), (Bytes {1, 2, 3})) << c.args[0];
    }
}

TEST_F(Truecolour, PaletteJobWritesTheNewPalette)
{
    const RawPicture p = few_colours(30, 10, 90, 4, false, 5);
    encode(Encoder::magick, p, "RGBA", "a.png");
    const auto built = run("pngcel", {"--quantise", "palette", "a.png", "a.pal"});
    ASSERT_EQ(built.status, 0) << built.err;
    const auto mapped
        = run("pngcel", {"--quantise", "--palette=a.pal", "sprite", "a.png", "a.spr"});
    ASSERT_EQ(mapped.status, 0) << mapped.err;
    expect_exact(p, sprite_pixels("a.spr", 30, 10), get("a.pal"), true, "onto its own palette");

    // The same palette, to standard output, beside the sprite.
    const auto piped
        = run("pngcel", {"--quantise", "--write-palette=-", "sprite", "a.png", "b.spr"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), get("a.pal"));
    EXPECT_EQ(get("b.spr"), get("a.spr"));
}

TEST_F(Truecolour, TwentyFourBitPcxIsRefusedWithItsPlanesNamed)
{
    const RawPicture p = few_colours(16, 8, 100, 0, false, 2);
    encode(Encoder::pil, p, "RGB", "a.png");
    ProcessOptions options;
    options.cwd = dir.path();
    const auto magick = run_process(kConvert, {"a.png", "-type", "TrueColor", "im.pcx"}, options);
    ASSERT_EQ(magick.status, 0) << magick.err;
    const auto netpbm
        = run_process("/bin/sh", {"-c", "pngtopnm a.png | ppmtopcx -24bit > nb.pcx"}, options);
    ASSERT_EQ(netpbm.status, 0) << netpbm.err;
    const std::string depth = "3 planes of 8 bits (24-bit colour), not one plane of 8 bits: "
                              "only 256-colour PCX files are read (too short for a PCX file: ";
    for (const char* pcx : {"im.pcx", "nb.pcx"}) {
        ASSERT_EQ(get(pcx)[65], 3) << pcx;
        const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
            {"cutcel", {pcx, "out.spr"}},
            {"huegrab", {pcx, "out.pal"}},
            {"pngcel", {"palette", pcx, "out.pal"}},
            {"celinfo", {pcx}},
        };
        for (const auto& [program, args] : runs) {
            const auto before = dir.names();
            const auto r = run(program, args);
            expect_refused(r, before, pcx, depth);
        }
    }
}

} // namespace
} // namespace celkit::test
