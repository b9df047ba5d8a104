// Warnings on standard error where a file is read faithfully but likely not
// as its author meant: the output bytes and the status stay as they were.
#include <gtest/gtest.h>

#include <unistd.h>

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
    picture.bytes_per_line = 0;
    return picture;
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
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
    Bytes data(40 * 20, 7);
    PcxEdges edges {0, 0, 39, 19};
    const Bytes rle = [&] {
        Bytes coded;
        pcx_encode(data.data(), data.size(), coded);
        return coded;
    }();
    put("nomarker.pcc", raw_pcx(edges, rle, distinct_palette(), 0x00));
    Bytes deep = raw_pcx(edges, rle);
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
        EXPECT_EQ(r.err, c.warning) << c.cutout;
        EXPECT_NE(r.out.find("Sucess !!"), std::string::npos) << c.cutout;
    }
    // The bytes are those of the faithful reading: the pad byte of each
    // 34-byte row lands in the sprite.
    ASSERT_EQ(run("cutcel", {"odd.pcc", "odd.spr"}).status, 0);
    const PcxPicture odd = odd_width(4);
    const Bytes spr = get("odd.spr");
    ASSERT_EQ(spr.size(), 4u + 33 * 4);
    EXPECT_EQ(spr[4 + 33], 0) << "row 0's pad byte";
    EXPECT_EQ(spr[4 + 34], odd.pixels[33]);

    // cutreel warns for each cutout; huegrab only of what touches a palette.
    put_picture("f0.pcc", odd_width(4));
    put("f1.pcc", raw_pcx(edges, rle, distinct_palette(), 0x00));
    const auto linked = run("cutreel", {"f", "f.ani", "2"});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(count_of(linked.err, "cutreel: f0.pcc: warning: rows are stored as 34"), 1u)
        << linked.err;
    EXPECT_EQ(count_of(linked.err, "cutreel: f1.pcc: warning: no palette marker"), 1u)
        << linked.err;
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
    put("short.pal", Bytes(700, 0x3F));
    put("keys.txt", {'t', 'a', 'p', ' ', 's', 'p', 'a', 'c', 'e', '\n'});
    const auto shown = run("celkit-run", {"--keys", "keys.txt", "hueview", "short.pal"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err,
        "hueview: short.pal: warning: only 700 bytes, where a palette file has 768: the colours "
        "it lacks are loaded as 0\n");
    put("full.pal", Bytes(800, 0x3F));
    const auto full = run("celkit-run", {"--keys", "keys.txt", "hueview", "full.pal"});
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.err, "");
}

} // namespace
} // namespace celkit::test
