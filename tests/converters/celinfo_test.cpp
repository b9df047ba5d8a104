// celinfo run as a user runs it, on celkit's own files and on pictures from
// ImageMagick and PIL: one line a file, the bad ones named on standard error
// while the others are still reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/converters/exchange_fixture.h"
#include "tests/support/paths.h"

namespace celkit::test {
namespace {

const char* const kPython = "/usr/bin/python3";

class CelinfoTest : public ExchangeTest {
protected:
    // Runs a PIL script `code` in the folder.
    void pil_script(const std::string& code)
    {
        ProcessOptions options;
        options.cwd = dir.path();
        const auto r = run_process(kPython, {"-c", "from PIL import Image\n" + code}, options);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // The art files of the table below, written by the project's writers
    // and by independent encoders.
    void put_art()
    {
        put("ship.spr", sprite_file(pattern_frame(3, 2)));
        put("walk.ani", animation_file({pattern_frame(4, 4), pattern_frame(4, 4, 1)}));
        put("mixed.ani", animation_file({pattern_frame(2, 5), pattern_frame(6, 1)}));
        Bytes pal(768, 0);
        pal[3] = 63; // entry 1 red, entry 2 the same red
        pal[6] = 63;
        put("game.pal", pal);
        put("raw768", pal); // no extension: known by its length
        put_picture("w.pcc", pattern_picture(20, 10));
        magick({"-size", "5x4", "xc:red", "-fill", "blue", "-draw", "point 1,1", "-type", "palette",
            "PNG8:im.png"});
        pil_script("im = Image.new('P', (700, 100), 3)\n"
                   "im.putpalette([i % 256 for i in range(768)])\n"
                   "im.paste(9, (0, 0, 10, 10))\n"
                   "im.save('title.pcx')\n");
        pil_script("Image.new('RGB', (4, 4), (1, 2, 3)).save('rgb.png')\n");
        Bytes cut = sprite_file(pattern_frame(10, 10));
        cut.resize(cut.size() - 30);
        put("cut.spr", cut);
        put("notes.txt", Bytes {'h', 'i', '\n'});
    }
};

struct Row {
    const char* file;
    const char* said; // the line on standard output, or what the error says
    bool bad;
};

const Row kRows[] = {
    {"ship.spr", "ship.spr: sprite, 3 x 2, 6 colours", false},
    {"walk.ani", "walk.ani: animation, 2 frames of 4 x 4, 26 colours", false},
    {"mixed.ani",
        "mixed.ani: animation, 2 frames of different sizes, the largest 6 x 5, 14 colours", false},
    {"game.pal", "game.pal: palette, 256 entries, 2 distinct colours, 2 not black", false},
    {"raw768", "raw768: palette, 256 entries, 2 distinct colours, 2 not black", false},
    {"w.pcc", "w.pcc: PCX cutout, 20 x 10, 179 colours", false},
    {"im.png", "im.png: PNG, 5 x 4, indexed ", false},
    {"title.pcx", "title.pcx: PCX picture, 700 x 100, 2 colours", false},
    {"rgb.png", "rgb.png: PNG, 4 x 4, truecolour 8 bits a sample, 1 colour", false},
    {"cut.spr", "cut.spr: shorter than its header promises: 30 of its 10 x 10", true},
    {"notes.txt", "notes.txt: not a file celkit reads", true},
    {"gone.spr", "gone.spr: cannot open", true},
};

TEST_F(CelinfoTest, ReportsEveryFileAndNamesTheBadOnes)
{
    put_art();
    std::vector<std::string> args;
    for (const Row& row : kRows) {
        args.emplace_back(row.file);
    }
    const auto r = run("celinfo", args);
    EXPECT_EQ(r.status, 1);
    std::size_t good = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.file);
        const std::string& where = row.bad ? r.err : r.out;
        EXPECT_NE(
            where.find(row.bad ? "celinfo: " + std::string(row.said) : row.said), std::string::npos)
            << where;
        good += row.bad ? 0 : 1;
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')), good)
        << r.out;
    EXPECT_NE(r.out.find("im.png: PNG, 5 x 4, indexed 8 bits, 2 colours\n"), std::string::npos)
        << r.out;
}

TEST_F(CelinfoTest, GoodFilesEndWithStatusZero)
{
    put_art();
    const auto r = run("celinfo", {"ship.spr", "game.pal", "w.pcc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(CelinfoTest, LongFormListsEachFrame)
{
    put_art();
    const auto r = run("celinfo", {"-v", "mixed.ani"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        "mixed.ani: animation, 2 frames of different sizes, the largest 6 x 5, 14 colours\n"
        "  frame 0: 2 x 5, 10 colours\n"
        "  frame 1: 6 x 1, 6 colours\n");
}

TEST_F(CelinfoTest, GivesTheWarningsTheProgramsGive)
{
    // A PCX with no palette marker (huegrab and cutcel warn), and a PNG
    // whose transparent colour is index 2 (pngcel warns).
    put("nomark.pcc", raw_pcx({0, 0, 1, 0}, {1, 2}, distinct_palette(), 0x00));
    pil_script("im = Image.new('P', (2, 2), 2)\n"
               "im.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0])\n"
               "im.save('clear2.png', transparency=2)\n");
    const auto r = run("celinfo", {"nomark.pcc", "clear2.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("nomark.pcc: PCX cutout, 2 x 1, 2 colours\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("celinfo: nomark.pcc: warning: no palette marker"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("celinfo: clear2.png: warning: index 2 is the PNG's transparent colour"),
        std::string::npos)
        << r.err;
}

// The lines of `err` that are warnings, with the program's name `from`
// replaced by celinfo's.
std::string warnings_as_celinfo(const std::string& err, const std::string& from)
{
    std::string kept;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        const std::string line = err.substr(start, end - start + 1);
        if (line.find(": warning: ") != std::string::npos && line.rfind(from + ": ", 0) == 0) {
            kept += "celinfo" + line.substr(from.size());
        }
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return kept;
}

// A table of the files people give where a palette, a sprite or a PNG goes:
// celinfo's warnings for each are, word for word, those of the program that
// would read it, and a file those programs take silently gets none.
TEST_F(CelinfoTest, WarningsAreThoseOfTheProgramsThatReadTheFile)
{
    // JASC and GIMP palettes as their published formats lay them out.
    std::string jasc = "JASC-PAL\r\n0100\r\n256\r\n";
    std::string gimp = "GIMP Palette\nName: game\nColumns: 16\n#\n";
    for (int k = 0; k < 256; ++k) {
        const std::string rgb = std::to_string(k) + " " + std::to_string(255 - k) + " 7";
        jasc += rgb + "\r\n";
        gimp += rgb + "\tIndex " + std::to_string(k) + "\n";
    }
    put("aseprite.pal", Bytes(jasc.begin(), jasc.end()));
    put("game.gpl", Bytes(gimp.begin(), gimp.end()));
    const std::string small = "JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 0 255\r\n";
    put("small.pal", Bytes(small.begin(), small.end()));
    Bytes eight(768, 10);
    eight[5] = 0x80;
    put("eight.pal", eight);
    // huegrab's narrowing of bright colours (0xE0 to 0xFF) is no warning.
    PcxPicture bright = pattern_picture(4, 2);
    std::fill(bright.palette.begin(), bright.palette.end(), std::uint8_t {0xFF});
    put_picture("bright.pcx", bright);
    ASSERT_EQ(run("huegrab", {"bright.pcx", "bright.pal"}).status, 1);
    ASSERT_EQ(get("bright.pal")[0], 0xFF);
    put("sheet.spr", animation_file({pattern_frame(4, 4), pattern_frame(4, 4, 1)}));
    Bytes longer = sprite_file(pattern_frame(3, 3));
    longer.push_back(0);
    put("long.spr", longer);
    magick({"-size", "4x4", "xc:red", "-fill", "blue", "-draw", "point 1,1", "-type", "palette",
        "PNG8:red0.png"});

    const struct {
        const char* file;
        std::vector<std::string> program; // a run of the program that reads it
        const char* warning; // in celinfo's warnings; empty: none at all
    } kFiles[] = {
        {"aseprite.pal", {"hueview", "aseprite.pal"}, "looks like a JASC palette"},
        {"small.pal", {"hueview", "small.pal"}, "only 37 bytes, where a palette file has 768"},
        {"game.gpl", {"hueview", "game.gpl"}, "looks like a GIMP palette"},
        {"eight.pal", {"hueview", "eight.pal"}, "byte 5 is 0x80"},
        {"bright.pal", {"hueview", "bright.pal"}, ""},
        {"sheet.spr", {"celpng", "sprite", "sheet.spr", "bright.pal", "s.png"},
            "looks like an animation file (2 frames"},
        {"long.spr", {"celpng", "sprite", "long.spr", "bright.pal", "s.png"},
            "14 bytes, where a 3 x 3 sprite file has 13"},
        {"red0.png", {"pngcel", "sprite", "red0.png", "s.spr"}, "index 0 is (255, 0, 0)"},
    };
    for (const auto& row : kFiles) {
        SCOPED_TRACE(row.file);
        const auto info = run("celinfo", {row.file});
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_EQ(std::count(info.out.begin(), info.out.end(), '\n'), 1) << info.out;
        // A viewer runs headless, given Esc once it waits for a key.
        const bool viewer = row.program[0] == "hueview";
        std::vector<std::string> args(row.program.begin() + (viewer ? 0 : 1), row.program.end());
        if (viewer) {
            args.insert(args.begin(), {"--dump", "screen.bin"});
        }
        const auto program = run(viewer ? "celkit-run" : row.program[0], args);
        ASSERT_EQ(program.status, viewer ? 0 : program.status) << program.err;
        EXPECT_EQ(info.err, warnings_as_celinfo(program.err, row.program[0]));
        if (*row.warning == '\0') {
            EXPECT_EQ(info.err, "");
        } else {
            EXPECT_NE(info.err.find(std::string(": warning: ")), std::string::npos);
            EXPECT_NE(info.err.find(row.warning), std::string::npos) << info.err;
        }
    }
    EXPECT_NE(run("celinfo", {"game.gpl"}).out.find("game.gpl: GIMP palette, 256 colours\n"),
        std::string::npos);
}

// Truecolour and greyscale PNGs from PIL and ImageMagick are described with
// status 0, and pngcel's refusal of each comes as a warning, word for word.
TEST_F(CelinfoTest, DescribesPngsThatAreNotIndexed)
{
    pil_script("im = Image.new('RGBA', (3, 2), (5, 6, 7, 255))\n"
               "im.putpixel((0, 0), (1, 1, 1, 0))\n"
               "im.save('rgba.png')\n"
               "Image.new('LA', (2, 2), (9, 255)).save('la.png')\n"
               "Image.new('RGB', (2100, 2000), (1, 2, 3)).save('big.png')\n");
    magick({"-size", "10x10", "gradient:", "-depth", "16", "grey16.png"});
    const struct {
        const char* file;
        const char* line;
    } kPngs[] = {
        {"rgba.png",
            "rgba.png: PNG, 3 x 2, truecolour with alpha 8 bits a sample, 2 colours\n"
            "  colour type 6, 1 pixel not wholly opaque\n"},
        {"la.png",
            "la.png: PNG, 2 x 2, greyscale with alpha 8 bits a sample, 1 colour\n"
            "  colour type 4, 0 pixels not wholly opaque\n"},
        {"grey16.png",
            "grey16.png: PNG, 10 x 10, greyscale 16 bits a sample, 10 colours\n"
            "  colour type 0, 0 pixels not wholly opaque\n"},
        {"big.png",
            "big.png: PNG, 2100 x 2000, truecolour 8 bits a sample, colours not counted "
            "(more than 4194304 pixels)\n"
            "  colour type 2, rows not decoded\n"},
    };
    for (const auto& png : kPngs) {
        SCOPED_TRACE(png.file);
        const auto info = run("celinfo", {"-v", png.file});
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_EQ(info.out, png.line);
        const auto refused = run("pngcel", {"sprite", png.file, "s.spr"});
        ASSERT_EQ(refused.status, 1);
        const std::string refusal = "pngcel: " + std::string(png.file) + ": ";
        const std::size_t at = refused.err.find(refusal);
        ASSERT_NE(at, std::string::npos) << refused.err;
        EXPECT_EQ(info.err,
            "celinfo: " + std::string(png.file)
                + ": warning: " + refused.err.substr(at + refusal.size()));
        EXPECT_NE(info.err.find("pngcel --quantise"), std::string::npos) << info.err;
    }
    // Each file's colours are its own, however many came before it.
    const std::string line
        = "rgba.png: PNG, 3 x 2, truecolour with alpha 8 bits a sample, 2 colours\n";
    EXPECT_EQ(run("celinfo", {"rgba.png", "rgba.png"}).out, line + line);
    // One whose rows are cut short is damaged, not described.
    Bytes cut = get("rgba.png");
    cut.resize(cut.size() - 20);
    put("cut.png", cut);
    const auto r = run("celinfo", {"cut.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("celinfo: cut.png: damaged PNG"), std::string::npos) << r.err;
}

// "-" is standard input, from a pipe or a file, as is /dev/stdin by name;
// it is read once at most.
TEST_F(CelinfoTest, ReadsStandardInput)
{
    put("ship.spr", sprite_file(pattern_frame(3, 2)));
    const Bytes sprite = get("ship.spr");
    ProcessOptions piped;
    piped.stdin_text.assign(sprite.begin(), sprite.end());
    const std::string line = ": sprite, 3 x 2, 6 colours\n";
    for (const char* name : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(name);
        const auto r = run("celinfo", {name, "ship.spr"}, piped);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "/dev/stdin" + line + "ship.spr" + line);
    }
    ProcessOptions in_dir;
    in_dir.cwd = dir.path();
    for (const char* name : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(name);
        const auto r = run_process("/bin/sh",
            {"-c", "exec \"$0\" \"$1\" < ship.spr", program_path("celinfo").string(), name},
            in_dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "/dev/stdin" + line);
    }
    const auto twice = run("celinfo", {"-", "/dev/stdin"}, piped);
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.out, "");
    EXPECT_NE(twice.err.find("celinfo: -: standard input is given 2 times"), std::string::npos)
        << twice.err;
}

TEST_F(CelinfoTest, NoFileGivesTheUsage)
{
    const auto r = run("celinfo", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Usage:celinfo"), std::string::npos) << r.out;
}

} // namespace
} // namespace celkit::test
