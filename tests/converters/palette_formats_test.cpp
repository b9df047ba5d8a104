// The palettes of today's editors through pngcel palette and back through
// celpng jasc and celpng gpl, written by hand from their published formats
// and by ImageMagick, as real processes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "svga/pcx2mem.h"
#include "tests/converters/exchange_fixture.h"

namespace celkit::test {
namespace {

// The colour (r, g, b) of entry i of the editors' palettes below: every
// 8-bit value turns up, bright ones among them.
std::array<int, 3> colour_of(int i)
{
    // The modulo lets callers ask for entry 256, which repeats entry 0. As 37 is odd, the third
    // value also takes all 256 values as k runs from 0 to 255. Entry 2 is (2, 253, 74).
    const int k = i % 256;
    return {k, 255 - k, (k * 37) % 256};
}

std::string jasc_text(int colours, const char* line_end)
{
    // Three lines come before the colours, so entry i stands on line i + 4; the line number
    // expected for bad_line.pal depends on this.
    std::string text = std::string("JASC-PAL") + line_end + "0100" + line_end
        + std::to_string(colours) + line_end;
    for (int i = 0; i < colours; ++i) {
        const auto c = colour_of(i);
        text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2])
            + line_end;
    }
    return text;
}

std::string gimp_text(int colours)
{
    std::string text = "GIMP Palette\nName: Test\nColumns: 16\n# made by hand\n\n";
    for (int i = 0; i < colours; ++i) {
        const auto c = colour_of(i);
        char line[64];
        std::snprintf(line, sizeof line, "%3d %3d %3d\tcolour %d\n", c[0], c[1], c[2], i);
        text += line;
    }
    return text;
}

Bytes text_bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The palette file huegrab would write for the first `colours` entries of
// colour_of, the rest 0.
Bytes narrowed(int colours)
{
    Bytes pal(768, 0);
    for (int i = 0; i < colours; ++i) {
        const auto c = colour_of(i);
        for (int j = 0; j < 3; ++j) {
            // The expected bytes go through the converters' own shift, so these tests check which
            // entries are taken and where they land; the shift itself is checked against literal
            // values in the huegrab tests.
            pal[static_cast<std::size_t>(i * 3 + j)]
                = shift_palette_byte(static_cast<std::uint8_t>(c[static_cast<std::size_t>(j)]));
        }
    }
    return pal;
}

// An Adobe colour table of colour_of; with `counted`, the 772-byte form
// saying `colours` are used.
Bytes act_table(bool counted, int colours)
{
    Bytes table;
    // All 256 entries are filled whatever `colours` says, so a reader that ignores the count gives
    // nonzero bytes where narrowed() has 0.
    for (int i = 0; i < 256; ++i) {
        const auto c = colour_of(i);
        for (const int v : c) {
            table.push_back(static_cast<std::uint8_t>(v));
        }
    }
    if (counted) {
        // The count is two bytes, high byte first, and the high byte is fixed at 0: 16 is stored
        // as 00 10. Only counts up to 255 can be written this way, as 256 would wrap to 0.
        table.insert(table.end(), {0, static_cast<std::uint8_t>(colours), 0xFF, 0xFF});
    }
    return table;
}

class PaletteFormats : public ExchangeTest { };

TEST_F(PaletteFormats, EditorsPalettesBecomePaletteFiles)
{
    put("crlf.pal", text_bytes(jasc_text(256, "\r\n")));
    put("lf.pal", text_bytes(jasc_text(16, "\n")));
    put("art.gpl", text_bytes(gimp_text(256)));
    put("few.gpl", text_bytes(gimp_text(3)));
    put("table.act", act_table(false, 256));
    put("counted.act", act_table(true, 16));
    struct Case {
        const char* file;
        int colours;
        const char* format;
    };
    const Case cases[] = {
        {"crlf.pal", 256, "JASC palette"},
        {"lf.pal", 16, "JASC palette"},
        {"art.gpl", 256, "GIMP palette"},
        {"few.gpl", 3, "GIMP palette"},
        {"table.act", 256, "Adobe colour table"},
        {"counted.act", 16, "Adobe colour table"},
    };
    // Every case writes the same out.pal, so a short palette follows a full one. The comparison
    // covers all 768 bytes: few.gpl must set the first 9 and leave 759 zeros, with nothing kept
    // from art.gpl.
    for (const Case& c : cases) {
        const auto r = run("pngcel", {"palette", c.file, "out.pal"});
        EXPECT_EQ(r.status, 0) << c.file << r.err;
        EXPECT_EQ(r.err, "") << c.file;
        EXPECT_NE(r.out.find("Success !! the " + std::to_string(c.colours) + " colours of " + c.file
                      + " (" + c.format + ") to out.pal\n"),
            std::string::npos)
            << r.out;
        EXPECT_EQ(get("out.pal"), narrowed(c.colours)) << c.file;
    }
}

TEST_F(PaletteFormats, PcxPaletteIsTakenAsHuegrabTakesIt)
{
    // The picture is reduced to at most 200 colours, yet 256 are reported below, because the PCX
    // palette is taken whole. ImageMagick chooses the colours and their order, so huegrab's output
    // serves as the expected value.
    magick({"-size", "32x8", "gradient:red-blue", "-colors", "200", "-type", "Palette", "art.pcx"});
    const auto grabbed = run("huegrab", {"art.pcx", "grabbed.pal"});
    ASSERT_EQ(grabbed.status, 1) << grabbed.err; // huegrab's status, always 1
    const auto r = run("pngcel", {"palette", "art.pcx", "art.pal"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Success !! the 256 colours of art.pcx (PCX picture) to art.pal\n"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(get("art.pal"), get("grabbed.pal"));
}

TEST_F(PaletteFormats, RefusedWithTheLineOrValueAtFault)
{
    std::string bad_line = jasc_text(4, "\r\n");
    bad_line.replace(bad_line.find("2 253"), 5, "2 256");
    put("bad_line.pal", text_bytes(bad_line));
    put("cut.pal", text_bytes(jasc_text(4, "\n").substr(0, 30)));
    // One colour too many, so the error must name the line of entry 256, the 257th colour.
    put("many.gpl", text_bytes(gimp_text(257)));
    put("game.pal", distinct_palette_file());
    // Full length and a well-formed trailer, so the zero count is the only thing to refuse.
    put("zero.act", act_table(true, 0));
    put("other.bin", Bytes(100, 0x41));
    struct Case {
        const char* file;
        const char* what;
    };
    const Case cases[] = {
        {"bad_line.pal", "line 6: '2 256 74' is not three numbers from 0 to 255"},
        {"cut.pal", "ends after 2 of its 4 colours"},
        {"many.gpl", "more than 256 colours (line 262): a palette file holds 256"},
        {"game.pal", "it is one already"},
        {"zero.act", "colour count 0 in bytes 768-769 of a 772-byte colour table"},
        {"other.bin", "100 bytes, starting 0x41: not a PNG, PCX, JASC or GIMP palette"},
    };
    for (const Case& c : cases) {
        // Listed in a statement of its own: as an argument beside run() it could be evaluated
        // after the program, since C++ leaves that order open, and a stray file would go
        // unnoticed.
        const auto before = dir.names();
        expect_refused(run("pngcel", {"palette", c.file, "out.pal"}), before, c.file, c.what);
    }
}

TEST_F(PaletteFormats, PaletteThroughJascAndGimpComesBackByteForByte)
{
    // A palette as huegrab writes it, bright values as 0xE0 to 0xFF.
    Bytes grabbed;
    for (int i = 0; i < 768; ++i) {
        // i / 256 adds 0, 1 or 2, so the three stretches of 256 bytes differ although i * 37
        // repeats: byte 0 starts from 0 and byte 256 from 1. The shift drops two bits, so only
        // bytes that have already been through it can come back unchanged.
        grabbed.push_back(shift_palette_byte(static_cast<std::uint8_t>(i * 37 + i / 256)));
    }
    put("game.pal", grabbed);
    for (const char* job : {"jasc", "gpl"}) {
        // The job's name is also the file's extension, which gives the game.jasc and game.gpl read
        // again after the loop.
        const std::string text = std::string("game.") + job;
        const auto written = run("celpng", {job, "game.pal", text});
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.err, "");
        const auto back = run("pngcel", {"palette", text, "back.pal"});
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(get("back.pal"), grabbed) << job;
    }
    // The texts are those the formats publish, each colour as the window
    // shows it.
    const Bytes jasc = get("game.jasc");
    const auto c0 = shown_colour(grabbed, 0);
    const auto c255 = shown_colour(grabbed, 255);
    const std::string jasc_start = "JASC-PAL\r\n0100\r\n256\r\n" + std::to_string(c0[0]) + " "
        + std::to_string(c0[1]) + " " + std::to_string(c0[2]) + "\r\n";
    EXPECT_EQ(
        std::string(jasc.begin(), jasc.begin() + static_cast<long>(jasc_start.size())), jasc_start);
    const Bytes gpl = get("game.gpl");
    char last[64];
    std::snprintf(last, sizeof last, "%3d %3d %3d\tIndex 255\n", c255[0], c255[1], c255[2]);
    const std::string gpl_text(gpl.begin(), gpl.end());
    // The palette's name is the file's name without its extension, so it changes if the output
    // above is renamed.
    EXPECT_EQ(gpl_text.rfind("GIMP Palette\nName: game\nColumns: 16\n#\n", 0), 0u) << gpl_text;
    EXPECT_EQ(gpl_text.substr(gpl_text.size() - std::strlen(last)), last);
    // Four header lines and one line per colour, each ended by a newline; a missing final newline
    // or an extra blank line changes the count.
    EXPECT_EQ(std::count(gpl_text.begin(), gpl_text.end(), '\n'), 4 + 256);
}

} // namespace
} // namespace celkit::test
