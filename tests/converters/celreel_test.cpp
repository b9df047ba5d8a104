// celreel as a real process: frame records from sprite files, counts, the
// missing sprite, and the refused sprite files.
#include "tests/converters/converter_fixture.h"

namespace celkit::test {
namespace {

const std::string kBanner
    = "CELREEL - sprites to animation linker\nCopyright (C) the celkit authors\n"
      "Written by the celkit authors for the celkit picture toolchain\n\n";

// The sprite files and the expected animation are both built from frame(i). Width and pixel value
// change with i, so a frame left out, repeated or out of order makes the comparison fail.
class Celreel : public ConverterTest {
protected:
    // Frame i of `prefix`: (i % 3 + 1) x 2 pixels of value i + 1.
    Bytes frame(int i) const
    {
        const auto w = static_cast<std::int16_t>(i % 3 + 1);
        // Frame 4, for example, is 2 x 2: four pixels of value 5.
        return sprite_record(
            w, 2, Bytes(static_cast<std::size_t>(w * 2), static_cast<std::uint8_t>(i + 1)));
    }
    void put_frames(const std::string& prefix, int n)
    {
        for (int i = 0; i < n; ++i) {
            put(prefix + std::to_string(i) + ".spr", frame(i));
        }
    }
    Bytes animation(int n) const
    {
        // The animation starts with its frame count, low byte first, so 150 is 0x96 0x00. The
        // sprite records follow with nothing between them.
        Bytes ani = {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)};
        for (int i = 0; i < n; ++i) {
            const Bytes f = frame(i);
            ani.insert(ani.end(), f.begin(), f.end());
        }
        return ani;
    }
};

TEST_F(Celreel, UsageWithFewerThanThreeArguments)
{
    const auto r = run("celreel", {"ship1_", "ship.ani"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
        kBanner
            + "Usage:celreel <sprfile_Name> <anifile> <frame_Number> \n"
              "Example: celreel ship1_ ship.ani 23\n"
              "  ==> ship1_0 + ship_1 + ship_2 + .... + 'ship_22' => ship.ani\n");
    // The usage text must be all that comes of it: no file is created.
    EXPECT_TRUE(dir.names().empty());
}

TEST_F(Celreel, LinksSpritesInOrder)
{
    put_frames("ship1_", 23);
    // 23 frames reach two-digit names, where number order (2 before 10) differs from text order. A
    // fourth argument changes nothing.
    const auto r = run("celreel", {"ship1_", "ship.ani", "23", "ignored"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        kBanner
            + "Making Ani File ... \nCompleted !! ship.ani is made from 23 numbers of "
              "ship1_??.spr");
    EXPECT_EQ(get("ship.ani"), animation(23));
}

TEST_F(Celreel, CountsAndNoFrameLimit)
{
    put_frames("a", 150);
    struct Case {
        const char* count;
        Bytes expected;
    };
    // The count is kept to 16 bits, so 65539 gives 65539 - 65536 = 3 frames. Text that is no
    // number counts as 0, and 0 still succeeds, writing an animation of just the two count bytes.
    for (const Case& c : {Case {"0", {0, 0}}, Case {"abc", {0, 0}}, Case {"65539", animation(3)},
             Case {"150", animation(150)}}) {
        const auto r = run("celreel", {"a", "a.ani", c.count});
        EXPECT_EQ(r.status, 0) << c.count << r.err;
        EXPECT_EQ(get("a.ani"), c.expected) << c.count;
    }
    // A negative count is refused before any sprite is read or anything
    // written.
    const auto r = run("celreel", {"a", "neg.ani", "-2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "celreel: frame count '-2' is negative (-2): give 0 to 32767 frames\n");
    // Without this line in the output, the refusal came before the linking started.
    EXPECT_EQ(r.out.find("Making Ani File"), std::string::npos) << r.out;
    EXPECT_FALSE(exists("neg.ani"));
}

TEST_F(Celreel, LongPrefix)
{
    // The sprite names come to 205 characters, still within the usual 255-byte limit for one file
    // name.
    const std::string prefix(200, 'q');
    put_frames(prefix, 2);
    const auto r = run("celreel", {prefix, "q.ani", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        kBanner + "Making Ani File ... \nCompleted !! q.ani is made from 2 numbers of " + prefix
            + "??.spr");
    EXPECT_EQ(get("q.ani"), animation(2));
}

TEST_F(Celreel, MissingSpriteEndsBeforeAnimationIsWritten)
{
    put_frames("s", 3);
    // The gap is in the middle: s0.spr can be read before the failure, yet the old s.ani must keep
    // its single byte.
    std::filesystem::remove(dir / "s1.spr");
    put("s.ani", {9});
    const auto r = run("celreel", {"s", "s.ani", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + "Making Ani File ... \nCan Not Found Sprite File");
    EXPECT_EQ(r.err, "celreel: s1.spr: cannot open: No such file or directory\n");
    EXPECT_EQ(get("s.ani"), (Bytes {9}));
    // A folder of that name is no sprite file either.
    std::filesystem::create_directory(dir / "s1.spr");
    // Linux lets a folder be opened for reading and fails only at the read, so this holds the
    // program to the same "cannot open" form as for a missing file.
    const auto folder = run("celreel", {"s", "s.ani", "3"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.out, kBanner + "Making Ani File ... \nCan Not Found Sprite File");
    EXPECT_EQ(folder.err, "celreel: s1.spr: cannot open: Is a directory\n");
    EXPECT_EQ(get("s.ani"), (Bytes {9}));
}

TEST_F(Celreel, RefusedSpriteFiles)
{
    struct Case {
        Bytes sprite;
        const char* what;
    };
    // The first two records have a header and no pixels, yet the message is about their sizes:
    // sizes are judged before pixel bytes are looked for. The third has good sizes and 10 of its
    // 16 pixels.
    const Case cases[] = {
        {sprite_record(-3, 2, {}), "sizes -3 x 2: a size is negative"},
        {sprite_record(300, 300, {}), "300 x 300 is 90000 pixels, more than 65535"},
        {sprite_record(4, 4, Bytes(10, 1)),
            "shorter than its header promises: 6 of its 4 x 4 = 16 pixel bytes missing"},
    };
    put_frames("s", 2);
    for (const Case& c : cases) {
        put("s1.spr", c.sprite);
        const auto r = run("celreel", {"s", "s.ani", "2"});
        EXPECT_EQ(r.status, 1);
        // Unlike a sprite that cannot be opened, a refused one adds no "Can Not Found Sprite File"
        // to standard output.
        EXPECT_EQ(r.out, kBanner + "Making Ani File ... \n");
        EXPECT_EQ(r.err, std::string("celreel: s1.spr: ") + c.what + "\n");
        EXPECT_FALSE(exists("s.ani"));
    }
}

TEST_F(Celreel, OutputThatCannotBeWritten)
{
    put_frames("s", 1);
    // The sprite is good and only the output's folder is missing, so the failure comes from
    // creating the animation, and the "Completed" line must not appear.
    const auto r = run("celreel", {"s", "no/s.ani", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "celreel: no/s.ani: cannot create: No such file or directory\n");
    EXPECT_EQ(r.out, kBanner + "Making Ani File ... \n");
}

} // namespace
} // namespace celkit::test
