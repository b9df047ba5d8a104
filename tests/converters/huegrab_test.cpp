// huegrab as a real process: the palette file, its console text, status 1
// on every path, and no palette file for a picture that cannot be read.
#include "tests/converters/converter_fixture.h"

namespace celkit::test {
namespace {

// The tests that check standard output compare all of it, so this text must match byte for byte,
// blank lines included. A failed run prints it too.
const std::string kBanner = "HUEGRAB - palette extractor\n\nCopyright (C) the celkit authors\n"
                            "Written by the celkit authors for the celkit picture toolchain\n\n";

class Huegrab : public ConverterTest { };

TEST_F(Huegrab, UsageOnWrongArgumentCount)
{
    // One argument too few, then one too many; neither run may create a file, b.pal included.
    for (const std::vector<std::string>& args :
        {std::vector<std::string> {"a.pcx"}, {"a.pcx", "b.pal", "c"}}) {
        const auto r = run("huegrab", args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kBanner + "Usage:huegrab <pcxfile> <palfile>");
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST_F(Huegrab, WritesPaletteOfWholePictureAndOfCutout)
{
    PcxPicture title = pattern_picture(640, 480);
    // Palette bytes are shifted right by two as signed values, so those from 0x80 up keep their
    // high bits: 0xFC becomes 0xFF and 0x80 becomes 0xE0, while 0x40 becomes 0x10 and 0x04 becomes
    // 0x01. Bytes 30 to 32 are entry 10.
    title.palette[0] = title.palette[1] = title.palette[2] = 0x00;
    title.palette[765] = title.palette[766] = title.palette[767] = 0xFC;
    title.palette[30] = 0x80;
    title.palette[31] = 0x40;
    title.palette[32] = 0x04;
    put_picture("title.pcx", title);
    const auto r = run("huegrab", {"title.pcx", "game.pal"});
    // Success also exits with 1, so only the Success line and the palette file tell it from a
    // failure.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + "Success !!! Making game.pal from title.pcx ");
    const Bytes pal = get("game.pal");
    ASSERT_EQ(pal.size(), 768u);
    EXPECT_EQ(Bytes(pal.begin(), pal.begin() + 3), (Bytes {0, 0, 0}));
    EXPECT_EQ(Bytes(pal.end() - 3, pal.end()), (Bytes {0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(pal.begin() + 30, pal.begin() + 33), (Bytes {0xE0, 0x10, 0x01}));

    put_picture("ship.pcc", pattern_picture(40, 20));
    EXPECT_EQ(run("huegrab", {"ship.pcc", "ship.pal"}).status, 1);
    const Bytes cut = get("ship.pal");
    ASSERT_EQ(cut.size(), 768u);
    // The green byte of entry 200: 55 >> 2 is 13.
    EXPECT_EQ(cut[3 * 200 + 1], (255 - 200) >> 2);
}

TEST_F(Huegrab, UnreadablePictureWritesNoPalette)
{
    put("old.pal", {1, 2});
    put("short.pcx", raw_pcx({0, 0, 0, 0}, {}));
    for (const std::string name : {"missing.pcx", "short.pcx"}) {
        const auto r = run("huegrab", {name, "old.pal"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kBanner) << "no Success line";
        // rfind from position 0 is a starts-with test; the reason after the name is left open, as
        // it differs between the two inputs.
        EXPECT_EQ(r.err.rfind("huegrab: " + name + ": ", 0), 0u) << r.err;
        EXPECT_EQ(get("old.pal"), (Bytes {1, 2}));
    }
    // The loop covers an output that already exists; this covers one that doesn't.
    run("huegrab", {"short.pcx", "new.pal"});
    EXPECT_FALSE(exists("new.pal"));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"old.pal", "short.pcx"}));
}

TEST_F(Huegrab, OutputThatCannotBeWritten)
{
    put_picture("a.pcx", pattern_picture(4, 4));
    // /dev/full opens normally and fails each write with ENOSPC, so the error comes after the
    // picture has been read.
    const auto r = run("huegrab", {"a.pcx", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "huegrab: /dev/full: cannot write: No space left on device\n");
}

} // namespace
} // namespace celkit::test
