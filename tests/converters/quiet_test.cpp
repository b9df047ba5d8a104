// Quiet mode (CELKIT_QUIET=1) of every converter, as a batch script runs
// them: no banner or progress on standard output, one line a file written,
// failures still on standard error, and the statuses of the usual runs.
#include <string>
#include <vector>

#include "tests/converters/exchange_fixture.h"

namespace celkit::test {
namespace {

class Quiet : public ExchangeTest {
protected:
    ProcessResult quiet(const std::string& program, const std::vector<std::string>& args,
        const std::string& value = "1")
    {
        ProcessOptions options;
        options.environment = {{"CELKIT_QUIET", value}};
        return run(program, args, options);
    }

    // Two cutouts, two sprites of a series, a palette file and a PNG.
    void put_art()
    {
        put_picture("a.pcc", pattern_picture(8, 4, 1));
        put_picture("c0.pcc", pattern_picture(3, 2));
        put_picture("c1.pcc", pattern_picture(3, 2, 1));
        put("s0.spr", sprite_file(pattern_frame(3, 2)));
        put("s1.spr", sprite_file(pattern_frame(3, 2, 1)));
        put("game.pal", distinct_palette_file());
        ASSERT_EQ(run("celpng", {"sprite", "s0.spr", "game.pal", "s0.png"}).status, 0);
        std::filesystem::create_directory(dir / "out");
    }
};

struct QuietRow {
    const char* program;
    std::vector<std::string> args;
    const char* out;
    int status;
};

// huegrab keeps its status of 1 on every path, quiet or not.
const QuietRow kResults[] = {
    {"cutcel", {"a.pcc", "a.spr"}, "a.spr\n", 0},
    {"cutcel", {"-o", "out", "a.pcc", "c0.pcc"}, "out/a.spr\nout/c0.spr\n", 0},
    {"cutreel", {"c", "c.ani", "2"}, "c.ani\n", 0},
    {"celreel", {"s", "s.ani", "2"}, "s.ani\n", 0},
    {"huegrab", {"a.pcc", "a.pal"}, "a.pal\n", 1},
    {"huegrab", {"-o", "out", "a.pcc", "c1.pcc"}, "out/a.pal\nout/c1.pal\n", 0},
    {"celpng", {"sprite", "s1.spr", "game.pal", "s1.png"}, "s1.png\n", 0},
    {"celpng", {"jasc", "game.pal", "game.jasc"}, "game.jasc\n", 0},
    {"pngcel", {"sprite", "s0.png", "back.spr"}, "back.spr\n", 0},
    {"pngcel", {"palette", "s0.png", "back.pal"}, "back.pal\n", 0},
    {"pngcel", {"--zero=0", "sprite", "s0.png", "zero.spr"}, "zero.spr\n", 0},
};

TEST_F(Quiet, OneLineForEachFileWritten)
{
    put_art();
    for (const QuietRow& row : kResults) {
        const auto r = quiet(row.program, row.args);
        EXPECT_EQ(r.out, row.out) << row.program << " " << row.args[0];
        EXPECT_EQ(r.err, "") << row.program << " " << row.args[0];
        EXPECT_EQ(r.status, row.status) << row.program << " " << row.args[0];
    }
    EXPECT_EQ(get("back.spr"), get("s0.spr"));
    // Written to standard output, the data is the whole result: no name is
    // added on either stream.
    const Bytes sprite = get("s0.spr");
    for (const char* out : {"-", "/dev/stdout"}) {
        const auto piped = quiet("pngcel", {"sprite", "s0.png", out});
        EXPECT_EQ(piped.out, std::string(sprite.begin(), sprite.end())) << out;
        EXPECT_EQ(piped.err, "") << out;
        EXPECT_EQ(piped.status, 0) << out;
    }
    EXPECT_EQ(get("s.ani"), animation_file({pattern_frame(3, 2), pattern_frame(3, 2, 1)}));
}

// Failures and wrong command lines say so on standard error only, and a
// batch still writes the lines of the files it converted.
TEST_F(Quiet, FailuresOnStandardErrorOnly)
{
    put_art();
    put("bad.pcc", {'G', 'I', 'F'});
    const auto batch = quiet("cutcel", {"-o", "out", "a.pcc", "bad.pcc", "c0.pcc"});
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out, "out/a.spr\nout/c0.spr\n");
    EXPECT_EQ(batch.err, "cutcel: bad.pcc: not a PCX file: first byte is 0x47, not 0x0A\n");

    const auto missing = quiet("celreel", {"s", "t.ani", "3"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("celreel: s2.spr: "), std::string::npos) << missing.err;
    EXPECT_FALSE(exists("t.ani"));

    const struct {
        const char* program;
        std::vector<std::string> args;
        const char* err;
    } kWrong[] = {
        {"cutcel", {"a.pcc"},
            "cutcel: 1 argument is not a command line it takes: see cutcel --help\n"},
        {"cutreel", {"c", "c.ani"},
            "cutreel: 2 arguments are not a command line it takes: see cutreel --help\n"},
        {"celreel", {},
            "celreel: 0 arguments are not a command line it takes: see celreel --help\n"},
        {"huegrab", {"a.pcc", "b", "c"},
            "huegrab: 3 arguments are not a command line it takes: see huegrab --help\n"},
        {"pngcel", {"sprite"},
            "pngcel: 1 argument is not a command line it takes: see pngcel --help\n"},
    };
    for (const auto& row : kWrong) {
        const auto r = quiet(row.program, row.args);
        EXPECT_EQ(r.status, 1) << row.program;
        EXPECT_EQ(r.out, "") << row.program;
        EXPECT_EQ(r.err, row.err) << row.program;
    }
}

// Only "1" asks for quiet: "0" and the empty text give the usual output, and
// another value is warned of, the output left as usual.
TEST_F(Quiet, OtherValuesKeepTheUsualOutput)
{
    put_art();
    const std::string usual = run("cutcel", {"a.pcc", "a.spr"}).out;
    ASSERT_NE(usual.find("Sucess !! a.pcc to a.spr"), std::string::npos) << usual;
    for (const char* value : {"0", ""}) {
        const auto r = quiet("cutcel", {"a.pcc", "a.spr"}, value);
        EXPECT_EQ(r.out, usual) << "'" << value << "'";
        EXPECT_EQ(r.err, "") << "'" << value << "'";
    }
    const auto yes = quiet("cutcel", {"a.pcc", "a.spr"}, "yes");
    EXPECT_EQ(yes.out, usual);
    EXPECT_EQ(
        yes.err, "celkit: warning: CELKIT_QUIET='yes' is not 0 or 1: the usual output is given\n");
    EXPECT_EQ(yes.status, 0);
}

} // namespace
} // namespace celkit::test
