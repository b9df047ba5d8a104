// Warnings on standard error where a file is read faithfully but likely not
// as its author meant: the output bytes and the status stay as they were.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fileio/pcxwrite.h"
#include "tests/support/paths.h"
#include "tests/support/pcx_fixture.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the tools with a temporary folder as their working directory, so tests pass bare file names
// and can compare a warning, which quotes the name as given, in full. googletest builds a new
// fixture object for each test, so no file carries over from one to the next.
class Warnings : public ::testing::Test {
protected:
    ProcessResult run(const std::string& program, const std::vector<std::string>& args)
    {
        ProcessOptions options;
        options.cwd = dir_.path();
        return run_process(program_path(program), args, options);
    }
    void put(const std::string& name, const Bytes& bytes) { write_bytes(dir_ / name, bytes); }
    void put_picture(const std::string& name, const PcxPicture& picture)
    {
        put(name, pcx_file_bytes(picture));
    }
    Bytes get(const std::string& name) const { return read_bytes(dir_ / name); }

    TempDir dir_;
};

// A 33-pixel wide picture stored as the format asks: rows of 34 bytes.
PcxPicture odd_width(std::uint16_t height)
{
    PcxPicture picture = pattern_picture(33, height);
    // The tests below count on this 0 giving rows of 34 bytes, 33 rounded up to even.
    picture.bytes_per_line = 0;
    return picture;
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search goes on one character after each match. Expecting a count of 1 also catches a
    // warning printed twice, which a plain find would miss.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(Warnings, CutoutsThatReadOtherThanMeant)
{
    // Rows of 40 bytes for a width of 40, and a palette marker: no warning.
    put_picture("plain.pcc", pattern_picture(40, 20));
    put_picture("odd.pcc", odd_width(4));
    // One row only: its pad byte lies beyond the sprite's pixels.
    put_picture("odd_row.pcc", odd_width(1));
    // 800 pixels of one colour; the edges are inclusive, so 0 to 39 and 0 to 19 mean 40 x 20.
    Bytes data(40 * 20, 7);
    PcxEdges edges {0, 0, 39, 19};
    const Bytes rle = [&] {
        Bytes coded;
        pcx_encode(data.data(), data.size(), coded);
        return coded;
    }();
    // The last argument is the byte in the marker's place, and the expected warning quotes it as
    // 0x00.
    put("nomarker.pcc", raw_pcx(edges, rle, distinct_palette(), 0x00));
    Bytes deep = raw_pcx(edges, rle);
    // Byte 65 of a PCX header is the plane count. Only the header changes; the data stays that of
    // one plane, so the cutout still converts.
    deep[65] = 3; // 3 planes of 8 bits: a 24-bit picture
    put("deep.pcc", deep);

    struct Case {
        const char* cutout;
        const char* warning; // "" for none
    };
    const Case cases[] = {
        {"plain.pcc", ""},
        {"odd_row.pcc", ""},
        {"odd.pcc",
            "cutcel: odd.pcc: warning: rows are stored as 34 bytes for a width of 33: the pad "
            "bytes land inside the sprite and shift each row\n"},
        {"nomarker.pcc",
            "cutcel: nomarker.pcc: warning: no palette marker: the byte before the last 768 is "
            "0x00, not 0x0C; they are taken as the palette all the same\n"},
        {"deep.pcc",
            "cutcel: deep.pcc: warning: the header says 8 bits in 3 planes, not 8 bits in one "
            "plane: read as 256 colours all the same\n"},
    };
    for (const Case& c : cases) {
        const auto r = run("cutcel", {c.cutout, "out.spr"});
        EXPECT_EQ(r.status, 0) << c.cutout;
        // The whole of standard error is compared, so an empty warning means that nothing at all
        // was printed.
        EXPECT_EQ(r.err, c.warning) << c.cutout;
        EXPECT_NE(r.out.find("Sucess !!"), std::string::npos) << c.cutout;
    }
    // The bytes are those of the faithful reading: the pad byte of each
    // 34-byte row lands in the sprite.
    ASSERT_EQ(run("cutcel", {"odd.pcc", "odd.spr"}).status, 0);
    const PcxPicture odd = odd_width(4);
    const Bytes spr = get("odd.spr");
    // A 4-byte header and 33 x 4 pixels make 136 bytes. This must hold before the indexing below,
    // since get returns an empty vector for a file it cannot read.
    ASSERT_EQ(spr.size(), 4u + 33 * 4);
    EXPECT_EQ(spr[4 + 33], 0) << "row 0's pad byte";
    // The picture's pixels are kept without padding, so pixels[33] is the first pixel of row 1. In
    // the sprite it lies at 34, one place to the right of where row 1 starts.
    EXPECT_EQ(spr[4 + 34], odd.pixels[33]);

    // cutreel warns for each cutout; huegrab only of what touches a palette.
    put_picture("f0.pcc", odd_width(4));
    put("f1.pcc", raw_pcx(edges, rle, distinct_palette(), 0x00));
    // The name f and the count 2 make cutreel read f0.pcc and f1.pcc, each with a different fault,
    // so one run must give both warnings.
    const auto linked = run("cutreel", {"f", "f.ani", "2"});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(count_of(linked.err, "cutreel: f0.pcc: warning: rows are stored as 34"), 1u)
        << linked.err;
    EXPECT_EQ(count_of(linked.err, "cutreel: f1.pcc: warning: no palette marker"), 1u)
        << linked.err;
    // Row padding does not touch the palette, so huegrab must stay silent about the same picture
    // that cutcel warns of.
    const auto grabbed = run("huegrab", {"odd.pcc", "odd.pal"});
    EXPECT_EQ(grabbed.status, 1);
    EXPECT_EQ(grabbed.err, "");
    const auto no_marker = run("huegrab", {"nomarker.pcc", "n.pal"});
    EXPECT_EQ(count_of(no_marker.err, "huegrab: nomarker.pcc: warning: no palette marker"), 1u)
        << no_marker.err;
}

TEST_F(Warnings, TrueColourPictureFromImageMagick)
{
    if (::access("/usr/bin/convert", X_OK) != 0) {
        GTEST_SKIP() << "ImageMagick is not installed";
    }
    // Too many colours for a palette: ImageMagick writes 3 planes of 8 bits
    // and no palette trailer.
    const auto made = run_process("/usr/bin/convert",
        {"-size", "60x100", "gradient:red-blue", "-rotate", "90", "-type", "TrueColor",
            (dir_ / "deep.pcx").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const auto r = run("cutcel", {"deep.pcx", "deep.spr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("cutcel: deep.pcx: warning: the header says 8 bits in 3 planes"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(get("deep.spr").size(), 4u + 100 * 60);
}

TEST_F(Warnings, ShortPaletteFile)
{
    // 68 bytes short of 768. The value 0x3F is 63, the highest a palette file holds, so the length
    // is the only thing to warn about.
    put("short.pal", Bytes(700, 0x3F));
    put("keys.txt", {'t', 'a', 'p', ' ', 's', 'p', 'a', 'c', 'e', '\n'});
    // The single scripted key has to end the viewer: a child still running at the default timeout
    // is killed and gives status -1, not 0.
    const auto shown = run("celkit-run", {"--keys", "keys.txt", "hueview", "short.pal"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err,
        "hueview: short.pal: warning: only 700 bytes, where a palette file has 768: the colours "
        "it lacks are loaded as 0\n");
    put("full.pal", Bytes(768, 0x3F));
    const auto full = run("celkit-run", {"--keys", "keys.txt", "hueview", "full.pal"});
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.err, "");
}

// The palette a JASC or GIMP editor writes, as their published formats give
// them, of `colours` colours (r, g, b) = (i, 255 - i, 128).
std::string jasc_text(int colours)
{
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours) + "\r\n";
    for (int i = 0; i < colours; ++i) {
        text += std::to_string(i) + " " + std::to_string(255 - i) + " 128\r\n";
    }
    return text;
}

std::string gimp_text(int colours)
{
    std::string text = "GIMP Palette\nName: Test\nColumns: 16\n#\n";
    for (int i = 0; i < colours; ++i) {
        // For 256 colours the longest line is 22 characters and the closing zero, well within 48.
        char line[48];
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %d\n", i, 255 - i, 128, i);
        text += line;
    }
    return text;
}

Bytes text_bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A palette of every value 0 to 255 in turn: what an 8-bit colour table
// (an Adobe .act) holds.
Bytes eight_bit_table()
{
    Bytes table(768);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The cast wraps at 256, so 0 to 255 comes three times over in the 768 bytes. Byte 64
        // holds 0x40, the first value above 63, and that is the offset the expected warning names.
        table[i] = static_cast<std::uint8_t>(i);
    }
    return table;
}

// Gives hueview and celpng the same files, since both must warn in the same words after their own
// name and still finish with status 0.
TEST_F(Warnings, FilesThatAreNoPaletteFile)
{
    put("keys.txt", {'t', 'a', 'p', ' ', 's', 'p', 'a', 'c', 'e', '\n'});
    put("art.pal", text_bytes(jasc_text(256)));
    put("art.gpl", text_bytes(gimp_text(256)));
    put("art.act", eight_bit_table());
    put_picture("art.pcx", pattern_picture(40, 20));
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Only the signature is real, the rest is zeros. At 1000 bytes the file is also longer than a
    // palette, yet the warning expected is the one about PNG.
    png.resize(1000, 0);
    put("art.png", png);
    // Every value is within 0 to 63, so only the 32 extra bytes are out of order.
    put("long.pal", Bytes(800, 0x3F));
    // huegrab writes bright 8-bit values as 0xE0 to 0xFF: a palette file.
    Bytes bright(768);
    for (std::size_t i = 0; i < bright.size(); ++i) {
        // Even places hold 0xE0 to 0xFE and odd ones 1 to 63: i = 2 gives 0xE2, i = 3 gives 3.
        // Nothing falls between 0x40 and 0xDF, so high bytes alone must not bring on the 8-bit
        // warning that art.act gets.
        bright[i] = static_cast<std::uint8_t>(i % 2 == 0 ? 0xE0 + i % 32 : i % 64);
    }
    put("bright.pal", bright);

    struct Case {
        const char* file;
        const char* warning; // what the warning after "<file>: warning: " says; "" for none
    };
    const Case cases[] = {
        {"art.pal",
            "looks like a JASC palette (text starting \"JASC-PAL\"), not a palette file: its "
            "bytes are read as colours all the same: convert it with pngcel palette art.pal "
            "<palfile>"},
        {"art.gpl",
            "looks like a GIMP palette (text starting \"GIMP Palette\"), not a palette file: its "
            "bytes are read as colours all the same: convert it with pngcel palette art.gpl "
            "<palfile>"},
        {"art.act",
            "holds 8-bit colour values (byte 64 is 0x40, where a palette file holds 0 to 63): it "
            "looks like an 8-bit colour table such as an Adobe .act; the window keeps only the "
            "low six bits of each: convert it with pngcel palette art.act <palfile>"},
        {"art.pcx", "looks like a PCX picture of "},
        {"art.png", "looks like a PNG picture, not a palette file"},
        {"long.pal", "800 bytes, where a palette file has 768: the bytes past 768 are not read"},
        {"bright.pal", ""},
    };
    for (const Case& c : cases) {
        const std::string prefix = std::string(c.file) + ": warning: ";
        const auto viewed = run("celkit-run", {"--keys", "keys.txt", "hueview", c.file});
        EXPECT_EQ(viewed.status, 0) << c.file << viewed.err;
        const auto swatched = run("celpng", {"swatch", c.file, "out.png"});
        EXPECT_EQ(swatched.status, 0) << c.file << swatched.err;
        // An empty entry needs its own check: the count below would look for the bare prefix and
        // expect to find it once.
        if (*c.warning == '\0') {
            EXPECT_EQ(viewed.err, "") << c.file;
            EXPECT_EQ(swatched.err, "") << c.file;
            continue;
        }
        // The text is searched for, not compared whole, so an entry may stop early, as the one for
        // art.pcx does before the picture's size.
        EXPECT_EQ(count_of(viewed.err, "hueview: " + prefix + c.warning), 1u) << viewed.err;
        EXPECT_EQ(count_of(swatched.err, "celpng: " + prefix + c.warning), 1u) << swatched.err;
    }
    // celview and reelrun load their palette the same way.
    put("one.spr", {1, 0, 1, 0, 5});
    put("one.ani", {1, 0, 1, 0, 1, 0, 5});
    const auto celview = run("celkit-run", {"--keys", "keys.txt", "celview", "one.spr", "art.gpl"});
    EXPECT_EQ(celview.status, 0);
    EXPECT_EQ(count_of(celview.err, "celview: art.gpl: warning: looks like a GIMP palette"), 1u)
        << celview.err;
    put("esc.txt", text_bytes("tap esc\n"));
    const auto reelrun = run("celkit-run", {"--keys", "esc.txt", "reelrun", "one.ani", "art.pal"});
    EXPECT_EQ(reelrun.status, 0);
    EXPECT_EQ(count_of(reelrun.err, "reelrun: art.pal: warning: looks like a JASC palette"), 1u)
        << reelrun.err;
}

TEST_F(Warnings, AnimationGivenAsSprite)
{
    put("keys.txt", {'t', 'a', 'p', ' ', 's', 'p', 'a', 'c', 'e', '\n'});
    put("game.pal", Bytes(768, 0x20));
    // Two frames of 3 x 2: read as a sprite, 2 x 3 pixels from the count on.
    put("walk.ani", {2, 0, 3, 0, 2, 0, 1, 2, 3, 4, 5, 6, 3, 0, 2, 0, 6, 5, 4, 3, 2, 1});
    put("plain.spr", {3, 0, 2, 0, 1, 2, 3, 4, 5, 6});
    // A 3 x 2 sprite needs 4 + 6 = 10 bytes, so the 7 and 8 are left over. Read as an animation of
    // 3 frames its records would not fit the 12 bytes, so the plain length warning is expected.
    put("tail.spr", {3, 0, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    const std::string animation = "walk.ani: warning: looks like an animation file (2 frames "
                                  "whose records fill its 22 bytes), not a sprite file: read as a "
                                  "2 x 3 sprite all the same; show it with reelrun walk.ani "
                                  "<palfile>, or convert it with celpng sheet walk.ani <palfile> "
                                  "<pngfile>\n";
    const auto viewed
        = run("celkit-run", {"--keys", "keys.txt", "celview", "walk.ani", "game.pal"});
    EXPECT_EQ(viewed.status, 0);
    // Compared whole, so the warning about bytes past the sprite must not appear as well, although
    // 12 of them are left over here.
    EXPECT_EQ(viewed.err, "celview: " + animation);
    const auto converted = run("celpng", {"sprite", "walk.ani", "game.pal", "walk.png"});
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.err, "celpng: " + animation);
    const auto plain = run("celpng", {"sprite", "plain.spr", "game.pal", "plain.png"});
    EXPECT_EQ(plain.err, "");
    const auto tail = run("celpng", {"sprite", "tail.spr", "game.pal", "tail.png"});
    EXPECT_EQ(tail.status, 0);
    EXPECT_EQ(tail.err,
        "celpng: tail.spr: warning: 12 bytes, where a 3 x 2 sprite file has 10: the bytes past "
        "are not read\n");
}

} // namespace
} // namespace celkit::test
