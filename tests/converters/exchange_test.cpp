// celpng and pngcel as real processes: round trips that must be exact, and
// the pictures of tools no one here wrote (PIL, ImageMagick) read both ways.
#include "tests/converters/exchange_fixture.h"

#include "svga/pcx2mem.h"

namespace celkit::test {
namespace {

class Exchange : public ExchangeTest {
protected:
    void SetUp() override { put("game.pal", distinct_palette_file()); }

    // Runs `program` with `args` and expects success, with `err` (nothing
    // unless given) on standard error.
    void ok(const std::string& program, const std::vector<std::string>& args,
        const std::string& err = "")
    {
        const auto r = run(program, args);
        ASSERT_EQ(r.status, 0) << program << " " << args[0] << ": " << r.out << r.err;
        EXPECT_EQ(r.err, err);
    }

    // pngcel's warning for the PNG `name` (as PIL reads it), which has no
    // transparent colour, whose frames taken hold `pixels`: given when some
    // pixel is 0 and index 0 is not black (a colour of the art).
    std::string index0_line(const std::string& name, const Bytes& pixels)
    {
        const PilReading pil = pil_read(name);
        const auto zeros = std::count(pixels.begin(), pixels.end(), 0);
        if (zeros == 0
            || (pil.palette.at(0) == 0 && pil.palette.at(1) == 0 && pil.palette.at(2) == 0)) {
            return "";
        }
        return "pngcel: " + name + ": warning: index 0 is (" + std::to_string(pil.palette[0]) + ", "
            + std::to_string(pil.palette[1]) + ", " + std::to_string(pil.palette[2]) + "), used by "
            + std::to_string(zeros) + (zeros == 1 ? " pixel" : " pixels")
            + ", and not transparent in the PNG, but index 0 is transparent in every sprite and "
              "the background of every screen: those pixels will not show (--zero=K swaps the "
              "index K meant to be transparent and index 0)\n";
    }

    // index0_line for the PNG `name` taken whole.
    std::string index0_line(const std::string& name)
    {
        return index0_line(name, pil_read(name).frames.at(0));
    }

    // The colours of game.pal as 8-bit bytes, entry 0 first.
    Bytes shown_palette()
    {
        const Bytes pal = get("game.pal");
        Bytes colours;
        for (int k = 0; k < 256; ++k) {
            const auto c = shown_colour(pal, k);
            colours.insert(colours.end(), c.begin(), c.end());
        }
        return colours;
    }

    // Expects `shown(f, x, y, colour)` (true when a viewer shows pixel (x,
    // y) of frame f, its colour then in `colour`) to give every pixel of
    // `frames`, each padded with 0 to `width` x `height`, through game.pal,
    // index 0 clear.
    template <typename Shown>
    void expect_seen(const std::string& viewer, const std::vector<Frame>& frames, int width,
        int height, Shown shown)
    {
        const Bytes pal = get("game.pal");
        for (std::size_t f = 0; f < frames.size(); ++f) {
            const Frame& fr = frames[f];
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int index = x < fr.width && y < fr.height
                        ? fr.pixels[static_cast<std::size_t>(y * fr.width + x)]
                        : 0;
                    const auto c = shown_colour(pal, index);
                    Bytes colour;
                    const bool seen = shown(f, x, y, colour);
                    ASSERT_EQ(seen, index != 0)
                        << viewer << " frame " << f << " (" << x << ", " << y << ")";
                    if (seen) {
                        ASSERT_EQ(colour, Bytes(c.begin(), c.end()))
                            << viewer << " frame " << f << " (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }

    // Expects ImageMagick's RGBA reading of `name` to be `frames` (each
    // padded with 0 to `width` x `height`) through game.pal, index 0 clear.
    void expect_magick_sees(
        const std::string& name, const std::vector<Frame>& frames, int width, int height)
    {
        const Bytes rgba = magick_rgba(name);
        const auto pixels = static_cast<std::size_t>(width * height);
        ASSERT_EQ(rgba.size(), frames.size() * pixels * 4) << name;
        expect_seen("ImageMagick " + name, frames, width, height,
            [&](std::size_t f, int x, int y, Bytes& colour) {
                const auto at
                    = static_cast<long>((f * pixels + static_cast<std::size_t>(y * width + x)) * 4);
                colour.assign(rgba.begin() + at, rgba.begin() + at + 3);
                return rgba[static_cast<std::size_t>(at) + 3] != 0;
            });
    }

    // Expects PIL's composed frames of the GIF `name` to be `frames`, as
    // expect_magick_sees.
    void expect_pil_sees(
        const std::string& name, const std::vector<Frame>& frames, int width, int height)
    {
        const PilReading pil = pil_read(name);
        ASSERT_EQ(pil.width, width) << name;
        ASSERT_EQ(pil.height, height) << name;
        ASSERT_EQ(pil.frames.size(), frames.size()) << name;
        expect_seen(
            "PIL " + name, frames, width, height, [&](std::size_t f, int x, int y, Bytes& colour) {
                const int index = pil.frames[f][static_cast<std::size_t>(y * width + x)];
                const auto at = static_cast<long>(index * 3);
                if (at + 3 <= static_cast<long>(pil.palette.size())) {
                    colour.assign(pil.palette.begin() + at, pil.palette.begin() + at + 3);
                }
                return index != pil.transparency;
            });
    }
};

// `frame` padded with 0 to `width` x `height`, at the top left corner.
Bytes padded(const Frame& frame, int width, int height)
{
    Bytes out(static_cast<std::size_t>(width * height), 0);
    for (int y = 0; y < frame.height; ++y) {
        std::copy_n(frame.pixels.begin() + y * frame.width, frame.width,
            out.begin() + static_cast<long>(y * width));
    }
    return out;
}

TEST_F(Exchange, SpriteThroughPngComesBackByteForByte)
{
    struct Size {
        std::int16_t width, height;
    };
    for (const Size s :
        {Size {64, 64}, Size {1, 1}, Size {33, 7}, Size {255, 257}, Size {1, 300}}) {
        const std::string what = std::to_string(s.width) + " x " + std::to_string(s.height);
        const Frame sprite = pattern_frame(s.width, s.height, s.width);
        put("a.spr", sprite_file(sprite));
        ok("celpng", {"sprite", "a.spr", "game.pal", "a.png"});
        const PilReading pil = pil_read("a.png");
        EXPECT_EQ(pil.mode, "P") << what;
        EXPECT_EQ(pil.width, s.width) << what;
        EXPECT_EQ(pil.height, s.height) << what;
        EXPECT_EQ(pil.transparency, 0) << what;
        EXPECT_EQ(pil.palette, shown_palette()) << what;
        ASSERT_EQ(pil.frames.size(), 1u) << what;
        EXPECT_EQ(pil.frames[0], sprite.pixels) << what;

        ok("pngcel", {"sprite", "a.png", "b.spr"});
        EXPECT_EQ(get("b.spr"), get("a.spr")) << what;
    }
    expect_magick_sees("a.png", {pattern_frame(1, 300, 1)}, 1, 300);
    put("a.spr", sprite_file(pattern_frame(64, 64, 64)));
    ok("celpng", {"sprite", "a.spr", "game.pal", "a.png"});
    expect_magick_sees("a.png", {pattern_frame(64, 64, 64)}, 64, 64);
}

TEST_F(Exchange, AnOutputToStandardOutputGetsTheDataAlone)
{
    put("a.spr", sprite_file(pattern_frame(20, 10)));
    ok("celpng", {"sprite", "a.spr", "game.pal", "a.png"});
    const auto png = run("celpng", {"sprite", "a.spr", "game.pal", "/dev/stdout"});
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(Bytes(png.out.begin(), png.out.end()), get("a.png"));
    EXPECT_NE(png.err.find("Success !!"), std::string::npos) << png.err; // the console text
    const auto spr = run("pngcel", {"sprite", "a.png", "/dev/stdout"});
    EXPECT_EQ(spr.status, 0) << spr.err;
    EXPECT_EQ(Bytes(spr.out.begin(), spr.out.end()), get("a.spr"));
}

TEST_F(Exchange, ADashIsStandardInputOrOutput)
{
    put("a.spr", sprite_file(pattern_frame(20, 10)));
    ok("celpng", {"sprite", "a.spr", "game.pal", "a.png"});
    ok("pngcel", {"palette", "a.png", "a.pal"});
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string input; // fed through a pipe as standard input
        std::string output; // the file expected, "-" for standard output
        std::string same_as; // what it must equal
    };
    for (const Case& c : {
             Case {"celpng", {"sprite", "-", "game.pal", "-"}, "a.spr", "-", "a.png"},
             Case {"celpng", {"sprite", "a.spr", "-", "b.png"}, "game.pal", "b.png", "a.png"},
             Case {"pngcel", {"sprite", "-", "-"}, "a.png", "-", "a.spr"},
             // looked at, then read: standard input is opened twice
             Case {"pngcel", {"palette", "-", "b.pal"}, "a.png", "b.pal", "a.pal"},
         }) {
        const Bytes input = get(c.input);
        ProcessOptions options;
        options.stdin_text.assign(input.begin(), input.end());
        const auto r = run(c.program, c.args, options);
        SCOPED_TRACE(c.program + " " + c.args[0] + " from " + c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.output == "-") {
            EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), get(c.same_as));
            EXPECT_NE(r.err.find("Success !!"), std::string::npos) << r.err; // the console text
        } else {
            EXPECT_EQ(get(c.output), get(c.same_as));
        }
        EXPECT_FALSE(exists("-"));
    }
    const auto twice = run("celpng", {"sprite", "-", "-", "c.png"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find(
                  "celpng: -: standard input is given 2 times, but it can be read only once\n"),
        std::string::npos)
        << twice.err;
    EXPECT_FALSE(exists("c.png"));
}

TEST_F(Exchange, AnimationThroughSheetComesBackByteForByte)
{
    std::vector<Frame> frames;
    for (int i = 0; i < 24; ++i) {
        frames.push_back(pattern_frame(64, 64, i * 11));
    }
    put("walk.ani", animation_file(frames));

    // Side by side, then in rows of 5 (the last cell of the 5 x 5 grid empty).
    ok("celpng", {"sheet", "walk.ani", "game.pal", "row.png"});
    ok("celpng", {"sheet", "walk.ani", "game.pal", "grid.png", "5"});
    const PilReading row = pil_read("row.png");
    const PilReading grid = pil_read("grid.png");
    EXPECT_EQ(row.width, 24 * 64);
    EXPECT_EQ(row.height, 64);
    EXPECT_EQ(grid.width, 5 * 64);
    EXPECT_EQ(grid.height, 5 * 64);
    ASSERT_EQ(grid.frames.size(), 1u);
    for (int i = 0; i < 25; ++i) {
        for (int y = 0; y < 64; ++y) {
            const std::size_t at
                = static_cast<std::size_t>((i / 5 * 64 + y) * grid.width + i % 5 * 64);
            const Bytes cell_row(grid.frames[0].begin() + static_cast<long>(at),
                grid.frames[0].begin() + static_cast<long>(at + 64));
            const Bytes expected = i < 24
                ? Bytes(frames[static_cast<std::size_t>(i)].pixels.begin() + y * 64,
                    frames[static_cast<std::size_t>(i)].pixels.begin() + y * 64 + 64)
                : Bytes(64, 0);
            ASSERT_EQ(cell_row, expected) << "cell " << i << " row " << y;
        }
    }
    EXPECT_EQ(grid.transparency, 0);

    ok("pngcel", {"sheet", "row.png", "row.ani", "64", "64"});
    ok("pngcel", {"sheet", "grid.png", "grid.ani", "64", "64", "24"});
    EXPECT_EQ(get("row.ani"), get("walk.ani"));
    EXPECT_EQ(get("grid.ani"), get("walk.ani"));
}

// A sheet is read a row of frames at a time (an interlaced one whole); the
// frames past the count are still read, and damage there is refused.
TEST_F(Exchange, SheetsFromOtherToolsAreCutInTheirRowsOfFrames)
{
    pil({"p", "plain.png", "45", "30", "8", "7"}); // 3 x 3 frames of 15 x 10
    magick({"plain.png", "-interlace", "PNG", "PNG8:adam7.png"});
    ASSERT_EQ(get("adam7.png").at(28), 1); // IHDR: interlaced
    for (const std::string name : {"plain.png", "adam7.png"}) {
        const Bytes sheet = pil_read(name).frames.at(0);
        std::vector<Frame> frames(4, Frame {15, 10, {}});
        Bytes taken;
        for (int i = 0; i < 4; ++i) {
            for (int y = 0; y < 10; ++y) {
                const auto row = sheet.begin() + (i / 3 * 10 + y) * 45 + i % 3 * 15;
                frames[static_cast<std::size_t>(i)].pixels.insert(
                    frames[static_cast<std::size_t>(i)].pixels.end(), row, row + 15);
                taken.insert(taken.end(), row, row + 15);
            }
        }
        ok("pngcel", {"sheet", name, "a.ani", "15", "10", "4"}, index0_line(name, taken));
        EXPECT_EQ(get("a.ani"), animation_file(frames)) << name;
    }
    // Large enough that the first row of frames is read long before the cut.
    pil({"p", "large.png", "600", "400", "8", "8"});
    Bytes cut = get("large.png");
    cut.resize(cut.size() * 9 / 10);
    put("cut.png", cut);
    const auto r = run("pngcel", {"sheet", "cut.png", "cut.ani", "15", "10", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cut.png: damaged PNG: "), std::string::npos) << r.err;
    EXPECT_FALSE(exists("cut.ani"));
}

TEST_F(Exchange, SheetOfMixedFramesPutsEachInTheCornerOfItsCell)
{
    const std::vector<Frame> frames = {pattern_frame(40, 20, 1), Frame {0, 7, {}},
        pattern_frame(16, 16, 2), Frame {}, pattern_frame(8, 30, 3)};
    put("mixed.ani", animation_file(frames));
    ok("celpng", {"sheet", "mixed.ani", "game.pal", "mixed.png", "2"});
    const PilReading pil = pil_read("mixed.png");
    ASSERT_EQ(pil.width, 80);
    ASSERT_EQ(pil.height, 90);
    for (int i = 0; i < 6; ++i) {
        const Frame none;
        const Frame& frame = i < 5 ? frames[static_cast<std::size_t>(i)] : none;
        const Bytes cell = padded(frame, 40, 30);
        for (int y = 0; y < 30; ++y) {
            const std::size_t at = static_cast<std::size_t>((i / 2 * 30 + y) * 80 + i % 2 * 40);
            ASSERT_EQ(Bytes(pil.frames[0].begin() + static_cast<long>(at),
                          pil.frames[0].begin() + static_cast<long>(at + 40)),
                Bytes(cell.begin() + y * 40, cell.begin() + y * 40 + 40))
                << "cell " << i << " row " << y;
        }
    }
}

TEST_F(Exchange, PaletteThroughSwatchesComesBack)
{
    // A palette as huegrab writes it: every byte a PCX byte shifted right by
    // two as a signed value, so all of 0x00-0x1F and 0xE0-0xFF occur.
    Bytes grabbed;
    for (int i = 0; i < 768; ++i) {
        grabbed.push_back(shift_palette_byte(static_cast<std::uint8_t>(i * 37 + i / 256)));
    }
    put("game.pal", grabbed);
    ok("celpng", {"swatch", "game.pal", "swatch.png"});
    const PilReading pil = pil_read("swatch.png");
    EXPECT_EQ(pil.width, 256);
    EXPECT_EQ(pil.height, 256);
    EXPECT_EQ(pil.transparency, -1); // colour 0 is shown like any other
    EXPECT_EQ(pil.palette, shown_palette());
    ASSERT_EQ(pil.frames.size(), 1u);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(pil.frames[0][static_cast<std::size_t>(y * 256 + x)], y / 16 * 16 + x / 16)
                << "(" << x << ", " << y << ")";
        }
    }
    ok("pngcel", {"palette", "swatch.png", "back.pal"});
    EXPECT_EQ(get("back.pal"), grabbed);

    // Plain 6-bit values come back as huegrab would have written the same
    // colours: the same low six bits.
    const Bytes plain = distinct_palette_file();
    put("plain.pal", plain);
    ok("celpng", {"swatch", "plain.pal", "small.png", "1"});
    EXPECT_EQ(pil_read("small.png").width, 16);
    ok("pngcel", {"palette", "small.png", "plain_back.pal"});
    const Bytes back = get("plain_back.pal");
    ASSERT_EQ(back.size(), 768u);
    for (std::size_t i = 0; i < 768; ++i) {
        EXPECT_EQ(back[i], (plain[i] & 0x20) != 0 ? plain[i] | 0xC0 : plain[i]) << "byte " << i;
    }
}

// `frame` with the pixels of the rectangle at (`x`, `y`) of `width` x
// `height` set to `index`.
Frame painted(Frame frame, int x, int y, int width, int height, std::uint8_t index)
{
    for (int row = y; row < y + height; ++row) {
        std::fill_n(frame.pixels.begin() + row * frame.width + x, width, index);
    }
    return frame;
}

TEST_F(Exchange, GifFramesShowTheAnimationsColours)
{
    const Frame full = pattern_frame(64, 48, 3);
    const Frame walker = painted(Frame {64, 48, Bytes(64 * 48, 0)}, 10, 5, 12, 30, 9);
    struct Case {
        std::string name;
        std::vector<Frame> frames;
    };
    std::vector<Case> cases = {{"moving", {}}, {"still", {full, full, full, full, full, full}},
        {"one pixel", {full, painted(full, 63, 47, 1, 1, 200), full, full}},
        // Clear where the frame before was opaque: inside the change, at a
        // corner away from it, and all of it.
        {"clearing",
            {full, painted(full, 20, 10, 5, 5, 0), painted(full, 20, 10, 5, 5, 1),
                painted(painted(full, 20, 10, 5, 5, 1), 0, 40, 3, 8, 0), Frame {}, full}},
        {"wide and tall",
            {pattern_frame(64, 10, 1), pattern_frame(10, 48, 2), pattern_frame(64, 10, 1), Frame {},
                pattern_frame(10, 48, 2), painted(pattern_frame(64, 48, 4), 5, 5, 50, 30, 0)}},
        {"walking",
            {walker, painted(walker, 10, 5, 3, 30, 0), painted(walker, 30, 5, 12, 30, 9),
                painted(walker, 10, 5, 12, 30, 0), painted(walker, 14, 7, 2, 2, 30)}}};
    for (int i = 0; i < 6; ++i) {
        cases[0].frames.push_back(pattern_frame(64, 48, i * 29));
    }
    cases[0].frames.push_back(pattern_frame(30, 40, 5)); // smaller: the rest of the screen is clear
    cases[0].frames.push_back(Frame {}); // empty: a clear screen
    cases[0].frames.push_back(pattern_frame(64, 48, 77));

    put("one.ani", animation_file({full}));
    ok("celpng", {"gif", "one.ani", "game.pal", "one.gif", "120"});
    const std::size_t one_frame_bytes = get("one.gif").size();
    for (const Case& c : cases) {
        put("walk.ani", animation_file(c.frames));
        ok("celpng", {"gif", "walk.ani", "game.pal", "walk.gif", "120"});
        const PilReading pil = pil_read("walk.gif");
        EXPECT_EQ(pil.transparency, 0) << c.name;
        EXPECT_EQ(pil.duration_ms, 120) << c.name;
        expect_pil_sees("walk.gif", c.frames, 64, 48);
        expect_magick_sees("walk.gif", c.frames, 64, 48);
        if (c.name == "still" || c.name == "one pixel") { // the frames after the first cost little
            EXPECT_LT(get("walk.gif").size(), one_frame_bytes + 30 * c.frames.size()) << c.name;
        }
    }
}

TEST_F(Exchange, GifColourTableHoldsTheColoursUsedOnce)
{
    Bytes pal = distinct_palette_file();
    std::copy_n(pal.begin() + 3 * 7, 3, pal.begin() + 3 * 250); // 250 shows as 7 does
    put("game.pal", pal);
    Frame frame {4, 2, {7, 250, 0, 40, 40, 7, 250, 0}};
    put("a.ani", animation_file({frame, painted(frame, 0, 0, 1, 1, 40)}));
    ok("celpng", {"gif", "a.ani", "game.pal", "a.gif", "50"});
    const PilReading pil = pil_read("a.gif");
    EXPECT_EQ(pil.palette.size(), 4u * 3) << "clear, 7 (= 250), 40 and one unused";
    expect_pil_sees("a.gif", {frame, painted(frame, 0, 0, 1, 1, 40)}, 4, 2);
    expect_magick_sees("a.gif", {frame, painted(frame, 0, 0, 1, 1, 40)}, 4, 2);
}

TEST_F(Exchange, IndexedPngsSavedByPil)
{
    struct Case {
        int width, height, bits;
    };
    int seed = 1;
    for (const Case c : {Case {37, 11, 1}, Case {37, 11, 2}, Case {37, 11, 4}, Case {37, 11, 8},
             Case {1, 1, 8}, Case {256, 255, 8}, Case {255, 256, 4}}) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + ", "
            + std::to_string(c.bits) + " bits";
        pil({"p", "pil.png", std::to_string(c.width), std::to_string(c.height),
            std::to_string(c.bits), std::to_string(seed++)});
        EXPECT_EQ(get("pil.png")[24], c.bits) << what; // IHDR's bit depth
        const PilReading theirs = pil_read("pil.png");
        ok("pngcel", {"sprite", "pil.png", "pil.spr"}, index0_line("pil.png"));
        ok("pngcel", {"palette", "pil.png", "pil.pal"});
        EXPECT_EQ(get("pil.spr"),
            sprite_record(static_cast<std::int16_t>(c.width), static_cast<std::int16_t>(c.height),
                theirs.frames.at(0)))
            << what;
        Bytes expected(768, 0);
        ASSERT_EQ(theirs.palette.size(), 3u << c.bits) << what;
        for (std::size_t i = 0; i < theirs.palette.size(); ++i) {
            expected[i] = shift_palette_byte(theirs.palette[i]);
        }
        EXPECT_EQ(get("pil.pal"), expected) << what;
    }
}

TEST_F(Exchange, IndexedPngsSavedByImageMagick)
{
    struct Case {
        int colours;
        std::vector<std::string> options; // before the PNG8: output
        int bits; // as IHDR says
    };
    const std::vector<Case> cases = {
        {200, {}, 8},
        {200, {"-interlace", "PNG"}, 8}, // Adam7
        {2, {"-define", "png:bit-depth=1"}, 1},
        {4, {"-define", "png:bit-depth=2"}, 2},
        {16, {"-define", "png:bit-depth=4"}, 4},
        {16, {"-define", "png:bit-depth=4", "-interlace", "PNG"}, 4},
    };
    int seed = 1;
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.colours) + " colours, " + std::to_string(c.bits)
            + " bits" + (c.options.size() > 2 ? ", interlaced" : "");
        pil({"rgb", "rgb.png", "45", "23", std::to_string(c.colours), std::to_string(seed++)});
        std::vector<std::string> args = {"rgb.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (c.bits < 8) {
            args.insert(args.end(), {"-define", "png:color-type=3"});
        }
        args.push_back("PNG8:im.png");
        magick(args);
        const Bytes file = get("im.png");
        ASSERT_GT(file.size(), 28u) << what;
        EXPECT_EQ(file[24], c.bits) << what;
        EXPECT_EQ(file[25], 3) << what; // indexed
        const PilReading theirs = pil_read("im.png");
        ok("pngcel", {"sprite", "im.png", "im.spr"}, index0_line("im.png"));
        ok("pngcel", {"palette", "im.png", "im.pal"});
        EXPECT_EQ(get("im.spr"), sprite_record(45, 23, theirs.frames.at(0))) << what;
        const Bytes pal = get("im.pal");
        ASSERT_EQ(pal.size(), 768u);
        ASSERT_LE(theirs.palette.size(), 768u);
        for (std::size_t i = 0; i < 768; ++i) {
            const std::uint8_t expected
                = i < theirs.palette.size() ? shift_palette_byte(theirs.palette[i]) : 0;
            ASSERT_EQ(pal[i], expected) << what << ", palette byte " << i;
        }
    }
}

TEST_F(Exchange, APaletteLargerThanItsBitDepthIndexesIsTakenWhole)
{
    for (const int bits : {1, 4}) {
        pil({"plte", "a.png", std::to_string(bits), "256"});
        ok("pngcel", {"sprite", "a.png", "a.spr"}, index0_line("a.png"));
        ok("pngcel", {"palette", "a.png", "a.pal"});
        EXPECT_EQ(get("a.spr"), sprite_record(8, 1, pil_read("a.png").frames.at(0))) << bits;
        Bytes expected;
        for (int k = 0; k < 256; ++k) {
            for (const int v : {k, k, 255 - k}) {
                expected.push_back(shift_palette_byte(static_cast<std::uint8_t>(v)));
            }
        }
        EXPECT_EQ(get("a.pal"), expected) << bits;
    }
}

// Only an entry of alpha 0 makes a colour transparent: a half-transparent
// entry (alpha 128) is a colour that shows.
TEST_F(Exchange, ATransparentColourOtherThanIndex0IsTakenWithAWarning)
{
    struct Case {
        const char* clear; // the PIL helper's CLEAR argument
        int pil_reads; // PIL's reading of the file's tRNS
        int clear_index; // the index of alpha 0, or -1
    };
    for (const Case& c :
        {Case {"0", 0, 0}, Case {"5", 5, 5}, Case {"alpha:255,255,255,255,255,128", -2, -1},
            Case {"alpha:128,255,255,255,255,0", -2, 5}, Case {"alpha:128", -2, -1}}) {
        pil({"p", "a.png", "20", "10", "8", "9", c.clear});
        ASSERT_EQ(pil_read("a.png").transparency, c.pil_reads) << c.clear;
        const auto r = run("pngcel", {"sprite", "a.png", "a.spr"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(get("a.spr"), sprite_record(20, 10, pil_read("a.png").frames.at(0))) << c.clear;
        // A sheet of that one frame is warned of alike.
        const auto sheet = run("pngcel", {"sheet", "a.png", "a.ani", "20", "10"});
        EXPECT_EQ(sheet.status, 0) << sheet.err;
        EXPECT_EQ(sheet.err, r.err) << c.clear;
        EXPECT_NE(sheet.out.find("Success !! 1 frame of 20 x 10 from a.png"), std::string::npos)
            << sheet.out;
        if (c.clear_index == 0) {
            EXPECT_EQ(r.err, "") << c.clear;
        } else if (c.clear_index < 0) {
            // No transparent colour: index 0 is a colour of the art.
            ASSERT_NE(index0_line("a.png"), "");
            EXPECT_EQ(r.err, index0_line("a.png")) << c.clear;
        } else {
            // Index 0 is a colour of its own here: its pixels will vanish.
            const PilReading pil_png = pil_read("a.png");
            const Bytes& pixels = pil_png.frames.at(0);
            const auto zeros = std::count(pixels.begin(), pixels.end(), 0);
            ASSERT_GT(zeros, 0);
            const std::string k = std::to_string(c.clear_index);
            EXPECT_EQ(r.err,
                "pngcel: a.png: warning: index " + k
                    + " is the PNG's transparent colour, but sprites are drawn with only index 0 "
                      "transparent: its pixels will show\n"
                      "pngcel: a.png: warning: index 0 is ("
                    + std::to_string(pil_png.palette[0]) + ", " + std::to_string(pil_png.palette[1])
                    + ", " + std::to_string(pil_png.palette[2]) + "), used by "
                    + std::to_string(zeros) + (zeros == 1 ? " pixel" : " pixels")
                    + ", and not the PNG's transparent colour, but index 0 is transparent "
                      "in every sprite and the background of every screen: those pixels will not "
                      "show (--zero=transparent swaps index "
                    + k + " and index 0)\n")
                << c.clear;
        }
    }
}

// `pixels` with the values `k` and 0 swapped.
Bytes swapped(Bytes pixels, std::uint8_t k)
{
    for (std::uint8_t& v : pixels) {
        v = v == k ? 0 : v == 0 ? k : v;
    }
    return pixels;
}

// The palette file of the 8-bit `colours` with entries `k` and 0 swapped.
Bytes swapped_palette_file(const Bytes& colours, std::size_t k)
{
    Bytes pal(768, 0);
    for (std::size_t i = 0; i < colours.size() && i < 768; ++i) {
        pal[i] = shift_palette_byte(colours[i]);
    }
    std::swap_ranges(pal.begin(), pal.begin() + 3, pal.begin() + static_cast<long>(3 * k));
    return pal;
}

// --zero swaps one index with 0 in the pixels and the palette, every other
// index kept, so that the PNG's transparent colour becomes the sprites'.
TEST_F(Exchange, TheZeroOptionSwapsTheChosenIndexWithIndex0)
{
    // PIL's tRNS making index 5 transparent, taken by the entry or by its index.
    pil({"p", "a.png", "30", "20", "8", "9", "5"}); // 3 x 2 frames of 10 x 10
    const PilReading a = pil_read("a.png");
    const Bytes moved = swapped(a.frames.at(0), 5);
    for (const std::string option : {"--zero=transparent", "--zero=5"}) {
        ok("pngcel", {option, "sprite", "a.png", "a.spr"}); // no warning left
        EXPECT_EQ(get("a.spr"), sprite_record(30, 20, moved)) << option;
        ok("pngcel", {option, "palette", "a.png", "a.pal"});
        EXPECT_EQ(get("a.pal"), swapped_palette_file(a.palette, 5)) << option;
        // A sheet is swapped row by row as it is cut.
        ok("pngcel", {option, "sheet", "a.png", "a.ani", "10", "10", "4"});
        std::vector<Frame> frames(4, Frame {10, 10, {}});
        for (std::size_t i = 0; i < 4; ++i) {
            for (std::size_t y = 0; y < 10; ++y) {
                const auto row
                    = moved.begin() + static_cast<long>((i / 3 * 10 + y) * 30 + i % 3 * 10);
                frames[i].pixels.insert(frames[i].pixels.end(), row, row + 10);
            }
        }
        EXPECT_EQ(get("a.ani"), animation_file(frames)) << option;
    }

    // ImageMagick gives index 0 the top left pixel's colour: red here, on
    // black.  Without tRNS that is warned of, and --zero=1 makes black 0.
    magick({"-size", "6x2", "xc:black", "-fill", "red", "-draw", "point 0,0", "-draw", "point 2,1",
        "PNG8:im.png"});
    const PilReading im = pil_read("im.png");
    ASSERT_EQ(Bytes(im.palette.begin(), im.palette.begin() + 6), (Bytes {255, 0, 0, 0, 0, 0}));
    const auto warned = run("pngcel", {"sprite", "im.png", "im.spr"});
    EXPECT_NE(warned.err.find("pngcel: im.png: warning: index 0 is (255, 0, 0), used by 2 pixels, "
                              "and not transparent in the PNG"),
        std::string::npos)
        << warned.err;
    ok("pngcel", {"--zero=1", "sprite", "im.png", "im.spr"});
    EXPECT_EQ(get("im.spr"), sprite_record(6, 2, swapped(im.frames.at(0), 1)));
    // --zero=0 says that red is meant at index 0: nothing moves, no warning.
    ok("pngcel", {"--zero=0", "sprite", "im.png", "im0.spr"});
    EXPECT_EQ(get("im0.spr"), sprite_record(6, 2, im.frames.at(0)));

    // A reel takes each frame's own transparent entry (5, then 7).
    pil({"p", "r1.png", "4", "2", "8", "1", "5", "3"});
    pil({"p", "r2.png", "4", "2", "8", "2", "7", "3"});
    const auto reel = run("pngcel", {"--zero=transparent", "reel", "r", "r.ani"});
    EXPECT_EQ(reel.status, 0) << reel.err;
    EXPECT_EQ(get("r.ani"),
        animation_file({Frame {4, 2, swapped(pil_read("r1.png").frames.at(0), 5)},
            Frame {4, 2, swapped(pil_read("r2.png").frames.at(0), 7)}}));

    // An editor's palette: the entry given swaps with entry 0.
    const std::string gpl = "GIMP Palette\n1 2 3\n4 5 6\n8 12 16\n";
    put("a.gpl", Bytes(gpl.begin(), gpl.end()));
    ok("pngcel", {"--zero=2", "palette", "a.gpl", "gpl.pal"});
    EXPECT_EQ(get("gpl.pal"), swapped_palette_file({1, 2, 3, 4, 5, 6, 8, 12, 16}, 2));
}

TEST_F(Exchange, NumberedPngsInTheOrderOfTheirNumbers)
{
    struct Series {
        std::string prefix;
        std::vector<std::string> numbers;
    };
    std::filesystem::create_directory(dir / "frames");
    for (const Series& s :
        {Series {"walk_", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"}},
            Series {"frames/run", {"8", "9", "10", "11"}}, Series {"one", {"000"}},
            // numbers past any machine word, their lengths changing
            Series {"big",
                {"99999999999999999998", "099999999999999999999", "100000000000000000000"}}}) {
        Bytes expected = {static_cast<std::uint8_t>(s.numbers.size()), 0};
        int seed = 3;
        for (const std::string& n : s.numbers) {
            const std::string name = s.prefix + n + ".png";
            pil({"p", name, "20", "10", "8", std::to_string(seed++), "-", "1"}); // one palette
            const Bytes record = sprite_record(20, 10, pil_read(name).frames.at(0));
            expected.insert(expected.end(), record.begin(), record.end());
        }
        put(s.prefix + "notes.txt", {}); // other files beside the frames are left alone
        ok("pngcel", {"reel", s.prefix, "out.ani"});
        EXPECT_EQ(get("out.ani"), expected) << s.prefix;
    }
}

TEST_F(Exchange, AFrameWhoseIndicesChangeColourFromTheFirstFramesIsLinkedWithAWarning)
{
    const std::string first_palette = "0,0,0,10,10,10,20,20,20,30,30,30";
    struct Case {
        const char* what;
        std::string palette; // of the second frame, which shows indices 1 and 2
        std::string pixels;
        std::string warning;
    };
    const std::string why
        = ": the indices pass unchanged, so this frame will not show the colours it has here\n";
    for (const Case& c : {
             Case {"the same palette", first_palette, "1,2", ""},
             Case {"another colour at an index it does not show",
                 "0,0,0,10,10,10,20,20,20,99,99,99", "1,2", ""},
             Case {"another colour at an index it shows", "0,0,0,10,10,10,21,20,20,30,30,30", "1,2",
                 "pngcel: r2.png: warning: index 2 is (21, 20, 20) here but (20, 20, 20) in "
                 "r1.png"
                     + why},
             Case {"an index past the first frame's palette", first_palette + ",40,40,40", "1,4",
                 "pngcel: r2.png: warning: index 4 is (40, 40, 40) here but not in r1.png's "
                 "palette of 4 entries"
                     + why},
         }) {
        pil({"raw", "r1.png", "1,3", first_palette});
        pil({"raw", "r2.png", c.pixels, c.palette});
        const auto r = run("pngcel", {"reel", "r", "out.ani"});
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.err, c.warning) << c.what;
        const Bytes pixels2 = c.pixels == "1,2" ? Bytes {1, 2} : Bytes {1, 4};
        Bytes expected = {2, 0};
        for (const Bytes& record :
            {sprite_record(2, 1, Bytes {1, 3}), sprite_record(2, 1, pixels2)}) {
            expected.insert(expected.end(), record.begin(), record.end());
        }
        EXPECT_EQ(get("out.ani"), expected) << c.what;
    }
}

} // namespace
} // namespace celkit::test
