// cutreel as a real process: frame records, counts, names, and the run
// ended by a missing or refused cutout.
#include "tests/converters/converter_fixture.h"

#include "tests/support/paths.h"

namespace celkit::test {
namespace {

const std::string kBanner = banner_apart("CUTREEL - cutouts to animation linker");
const std::string kUsage = "\n\nUsage:cutreel <pccfile> <anifile> <number>"
                           "\nExample:cutreel ship1_ ship1.ani 24"
                           "\n       -->ship1_0.pcc + ship1_1.pcc + ship1_2.pcc + .... "
                           "\n          + ship1_22.pcc + 'ship1_23' ==> ship1.ani";

class Cutreel : public ConverterTest {
protected:
    // Cutouts 0 and 1 of 40 x 20, cutout 2 of 16 x 16, for `prefix`.
    void put_ship(const std::string& prefix)
    {
        put_picture(prefix + "0.pcc", pattern_picture(40, 20, 0));
        put_picture(prefix + "1.pcc", pattern_picture(40, 20, 1));
        put_picture(prefix + "2.pcc", pattern_picture(16, 16, 2));
    }
    Bytes ship_animation(std::uint8_t count_low, std::uint8_t count_high = 0)
    {
        Bytes ani = {count_low, count_high};
        for (int k = 0; k < 3; ++k) {
            const PcxPicture p
                = pattern_picture(k < 2 ? 40 : 16, k < 2 ? 20 : 16, static_cast<std::uint8_t>(k));
            const Bytes record = sprite_record(
                static_cast<std::int16_t>(p.width), static_cast<std::int16_t>(p.height), p.pixels);
            ani.insert(ani.end(), record.begin(), record.end());
        }
        return ani;
    }
};

TEST_F(Cutreel, UsageOnWrongArgumentCount)
{
    for (const std::vector<std::string>& args :
        {std::vector<std::string> {"a_", "a.ani"}, {"a_", "a.ani", "3", "x"}}) {
        const auto r = run("cutreel", args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kBanner + kUsage);
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST_F(Cutreel, LinksCutoutsInOrder)
{
    put_ship("ship1_");
    const auto r = run("cutreel", {"ship1_", "ship1.ani", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + "\n\nLinking....\nSuccess 3 of ship1_ to ship1.ani ");
    const Bytes ani = get("ship1.ani");
    EXPECT_EQ(ani.size(), 2u + 804 + 804 + 260);
    EXPECT_EQ(ani, ship_animation(3));
}

TEST_F(Cutreel, CountIsLow16BitsOfAtol)
{
    put_ship("s");
    struct Case {
        const char* count;
        Bytes expected;
        const char* warning; // part of the line on standard error; "" for none
    };
    for (const Case& c : {Case {"0", {0, 0}, ""},
             Case {"abc", {0, 0}, "warning: frame count 'abc' is not a number: read as 0"},
             Case {"65539", ship_animation(3),
                 "warning: frame count '65539' is past 32767: its low 16 bits give 3"},
             Case {"  +3frames", ship_animation(3), "is not a number: read as 3"},
             Case {"3", ship_animation(3), ""}}) {
        const auto r = run("cutreel", {"s", "s.ani", c.count});
        EXPECT_EQ(r.status, 0) << c.count;
        EXPECT_EQ(get("s.ani"), c.expected) << c.count;
        EXPECT_EQ(r.out, kBanner + "\n\nLinking....\nSuccess " + c.count + " of s to s.ani ");
        if (*c.warning == '\0') {
            EXPECT_EQ(r.err, "") << c.count;
        } else {
            EXPECT_NE(r.err.find(std::string("cutreel: ") + "warning: "), std::string::npos);
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        }
    }
}

TEST_F(Cutreel, NegativeCountIsRefusedAndWritesNothing)
{
    put_ship("s");
    put("s.ani", {1, 2, 3});
    for (const char* count : {"-1", "-32768", "40000", "-65535"}) {
        const auto r = run("cutreel", {"s", "s.ani", count});
        EXPECT_EQ(r.status, 1) << count;
        EXPECT_EQ(r.out, kBanner) << count;
        EXPECT_NE(
            r.err.find(std::string("cutreel: frame count '") + count + "'"), std::string::npos)
            << r.err;
        EXPECT_EQ(get("s.ani"), (Bytes {1, 2, 3})) << count;
    }
    EXPECT_EQ(run("cutreel", {"s", "new.ani", "-1"}).status, 1);
    EXPECT_FALSE(exists("new.ani"));
}

TEST_F(Cutreel, MissingOrRefusedCutoutEndsRun)
{
    put_ship("ship1_");
    put("ship1.ani", {4, 4});
    std::filesystem::remove(dir / "ship1_1.pcc");
    auto r = run("cutreel", {"ship1_", "ship1.ani", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + "\n\nLinking....");
    EXPECT_EQ(r.err, "cutreel: ship1_1.pcc: cannot open: No such file or directory\n");
    EXPECT_EQ(get("ship1.ani"), (Bytes {4, 4}));

    put("ship1_1.pcc", raw_pcx({0, 0, 39, 19}, Bytes(5, 1)));
    r = run("cutreel", {"ship1_", "ship1.ani", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        "cutreel: ship1_1.pcc: data decodes to 5 pixels, fewer than the 800 of its 40 x 20 size\n");
    EXPECT_EQ(get("ship1.ani"), (Bytes {4, 4}));
    EXPECT_EQ(dir.names().size(), 4u) << "no temporary file left";
}

TEST_F(Cutreel, LongPrefixAndTwoDigitIndices)
{
    const std::string prefix = "sub/" + std::string(120, 'p') + "_";
    std::filesystem::create_directory(dir / "sub");
    for (int i = 0; i < 11; ++i) {
        put_picture(prefix + std::to_string(i) + ".pcc",
            pattern_picture(2, 1, static_cast<std::uint8_t>(i)));
    }
    const auto r = run("cutreel", {prefix, "long.ani", "11"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes ani = get("long.ani");
    ASSERT_EQ(ani.size(), 2u + 11 * 6);
    EXPECT_EQ(ani[2 + 10 * 6 + 4], pattern_picture(2, 1, 10).pixels[0])
        << "frame 10 from ..._10.pcc";
}

TEST_F(Cutreel, SampleArtWalk)
{
    const std::string prefix
        = (std::filesystem::path(CELKIT_BINARY_DIR) / "art" / "walk_").string();
    const auto r = run("cutreel", {prefix, "walk.ani", "24"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes ani = get("walk.ani");
    ASSERT_EQ(ani.size(), 2u + 24 * (4 + 64 * 64));
    EXPECT_EQ(Bytes(ani.begin(), ani.begin() + 6), (Bytes {24, 0, 64, 0, 64, 0}));
}

TEST_F(Cutreel, OutputThatCannotBeCreated)
{
    put_ship("s");
    const auto r = run("cutreel", {"s", "none/s.ani", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "cutreel: none/s.ani: cannot create: No such file or directory\n");
    const auto full = run("cutreel", {"s", "/dev/full", "3"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "cutreel: /dev/full: cannot write: No space left on device\n");
}

} // namespace
} // namespace celkit::test
