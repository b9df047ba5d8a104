// cutcel as a real process: the sprite file, the console text and the
// status on its main path, its usage and every refusal.
#include "tests/converters/converter_fixture.h"

namespace celkit::test {
namespace {

const std::string kBanner = banner_apart("CUTCEL - cutout to sprite converter");

class Cutcel : public ConverterTest { };

TEST_F(Cutcel, UsageOnWrongArgumentCount)
{
    for (const std::vector<std::string>& args :
        {std::vector<std::string> {}, {"a.pcc"}, {"a.pcc", "b.spr", "c"}}) {
        const auto r = run("cutcel", args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kBanner + "\n\nUsage:cutcel <pccflie> <sprfile>");
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST_F(Cutcel, ConvertsCutout)
{
    const PcxPicture picture = pattern_picture(40, 20, 5, 10, 0);
    put_picture("ship.pcc", picture);
    const auto r = run("cutcel", {"ship.pcc", "ship.spr"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + "\n\nSucess !! ship.pcc to ship.spr");
    EXPECT_EQ(r.err, "");
    const Bytes spr = get("ship.spr");
    ASSERT_EQ(spr.size(), 804u);
    EXPECT_EQ(spr, sprite_record(40, 20, picture.pixels));
}

TEST_F(Cutcel, OddWidthKeepsPadBytesInsideSprite)
{
    PcxPicture picture = pattern_picture(33, 4);
    picture.bytes_per_line = 34;
    put_picture("odd.pcc", picture);
    ASSERT_EQ(run("cutcel", {"odd.pcc", "odd.spr"}).status, 0);
    // The decoded stream is 34 bytes a row; the sprite takes its first 33 x 4.
    Bytes stream;
    for (int y = 0; y < 4; ++y) {
        stream.insert(
            stream.end(), picture.pixels.begin() + y * 33, picture.pixels.begin() + (y + 1) * 33);
        stream.push_back(0);
    }
    EXPECT_EQ(get("odd.spr"), sprite_record(33, 4, Bytes(stream.begin(), stream.begin() + 132)));
}

TEST_F(Cutcel, EmptyCutoutIsValid)
{
    put("empty.pcc", raw_pcx({5, 0, 4, 19}, {0x00}));
    ASSERT_EQ(run("cutcel", {"empty.pcc", "empty.spr"}).status, 0);
    EXPECT_EQ(get("empty.spr"), (Bytes {0, 0, 20, 0}));
}

struct Refusal {
    const char* name;
    Bytes file; // empty: no cutout at all
    const char* what;
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class CutcelRefusal : public ConverterTest, public ::testing::WithParamInterface<Refusal> { };

TEST_P(CutcelRefusal, WritesNothingAndFails)
{
    const Refusal& c = GetParam();
    if (!c.file.empty()) {
        put("in.pcc", c.file);
    }
    put("old.spr", {1, 2, 3});
    const auto r = run("cutcel", {"in.pcc", "old.spr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, std::string("cutcel: in.pcc: ") + c.what + "\n");
    EXPECT_EQ(get("old.spr"), (Bytes {1, 2, 3}));
    const auto left = dir.names();
    EXPECT_EQ(left.size(), c.file.empty() ? 1u : 2u) << "no temporary file left";
}

Bytes not_pcx()
{
    Bytes b = raw_pcx({0, 0, 0, 0}, {1});
    b[0] = 'G';
    return b;
}

INSTANTIATE_TEST_SUITE_P(Mended, CutcelRefusal,
    ::testing::Values(Refusal {"Missing", {}, "cannot open: No such file or directory"},
        Refusal {"NotPcx", not_pcx(), "not a PCX file: first byte is 0x47, not 0x0A"},
        Refusal {"Of897Bytes", raw_pcx({0, 0, 0, 0}, {}),
            "too short for a PCX file: 897 bytes, needs more than 897"},
        Refusal {"NegativeWidth", raw_pcx({10, 0, 5, 0}, {1}), "width is -4: xmax is below xmin"},
        Refusal {"NegativeHeight", raw_pcx({0, 9, 0, 0}, {1}), "height is -8: ymax is below ymin"},
        Refusal {"WidthPast32767", raw_pcx({0, 0, 39999, 0}, {1}),
            "width is -25536: xmin 0 to xmax 39999 spans 40000, more than 32767"},
        Refusal {"Over65535Pixels", pcx_file_bytes(pattern_picture(300, 300)),
            "300 x 300 is 90000 pixels, more than 65535"},
        Refusal {"ProductWrapsTo16Bits", raw_pcx({0, 0, 255, 256}, {1}),
            "256 x 257 is 65792 pixels, more than 65535"},
        Refusal {"TooFewPixels", raw_pcx({0, 0, 39, 19}, Bytes(10, 1)),
            "data decodes to 10 pixels, fewer than the 800 of its 40 x 20 size"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(Cutcel, OutputThatCannotBeWritten)
{
    put_picture("a.pcc", pattern_picture(8, 8));
    struct Case {
        std::string out;
        std::string err;
    };
    for (const Case& c :
        {Case {"nodir/a.spr", "cutcel: nodir/a.spr: cannot create: No such file or directory\n"},
            Case {"/dev/full", "cutcel: /dev/full: cannot write: No space left on device\n"},
            Case {".", "cutcel: .: cannot create: Is a directory\n"}}) {
        const auto r = run("cutcel", {"a.pcc", c.out});
        EXPECT_EQ(r.status, 1) << c.out;
        EXPECT_EQ(r.out, kBanner);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"a.pcc"}));
}

TEST_F(Cutcel, FullDiskLeavesOldFileWhole)
{
    put_picture("a.pcc", pattern_picture(100, 100));
    put("old.spr", Bytes(50, 7));
    ProcessOptions limited;
    limited.file_size_limit_bytes = 4096; // the sprite needs 10004 bytes
    const auto r = run("cutcel", {"a.pcc", "old.spr"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cutcel: old.spr: cannot write: File too large\n");
    EXPECT_EQ(get("old.spr"), Bytes(50, 7));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"a.pcc", "old.spr"}));
}

} // namespace
} // namespace celkit::test
