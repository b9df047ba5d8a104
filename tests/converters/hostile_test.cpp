// The converters run the way a hostile or careless user runs them: outputs
// on standard output, kills in the middle of a run, pipes, FIFOs with no
// peer and devices where files belong.
#include "tests/converters/converter_fixture.h"

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/paths.h"

namespace celkit::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kCutcelBanner = banner_apart("CUTCEL - cutout to sprite converter");

class Hostile : public ConverterTest {
protected:
    // Runs `script` with /bin/sh in the folder, with the programs on PATH.
    ProcessResult shell(const std::string& script)
    {
        ProcessOptions options;
        options.environment = {{"PATH", std::string(CELKIT_BINARY_DIR) + ":/usr/bin:/bin"}};
        return run_sh(script, options);
    }
    ProcessResult run_sh(const std::string& script, ProcessOptions options)
    {
        options.cwd = dir.path();
        return run_process("/bin/sh", {"-c", script}, options);
    }
    // The sprite file cutcel makes of a.pcc, made the ordinary way.
    Bytes reference_sprite()
    {
        const auto r = run("cutcel", {"a.pcc", "reference.spr"});
        EXPECT_EQ(r.status, 0) << r.err;
        Bytes bytes = get("reference.spr");
        fs::remove(dir / "reference.spr");
        return bytes;
    }
};

// Written through the descriptor, appending where it appends; the console
// text moves to standard error so the data stays clean.
TEST_F(Hostile, StandardOutputAsTheOutput)
{
    put_picture("a.pcc", pattern_picture(9, 7));
    const Bytes sprite = reference_sprite();
    const std::string console = kCutcelBanner + "\n\nSucess !! a.pcc to /dev/stdout";

    const auto appended = shell("printf keep > keep.txt; cutcel a.pcc /dev/stdout >> keep.txt");
    EXPECT_EQ(appended.status, 0) << appended.err;
    Bytes expected = {'k', 'e', 'e', 'p'};
    expected.insert(expected.end(), sprite.begin(), sprite.end());
    EXPECT_EQ(get("keep.txt"), expected);
    EXPECT_EQ(appended.err, console);

    const auto piped = run("cutcel", {"a.pcc", "/dev/stdout"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, std::string(sprite.begin(), sprite.end()));
    EXPECT_EQ(piped.err, console);
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"a.pcc", "keep.txt"}));
}

// However a long run is ended, the old output stays whole and nothing new
// is left beside it; a signal ends it with the signal's usual status.
TEST_F(Hostile, KilledRunLeavesNothingBehind)
{
    put_picture("walk.pcc", pattern_picture(64, 64));
    const int frames = 30000; // about 123 MB of animation
    for (int i = 0; i < frames; ++i) {
        fs::create_symlink("walk.pcc", dir / ("f" + std::to_string(i) + ".pcc"));
    }
    put("old.ani", {1, 0, 0, 0, 0, 0});
    const std::vector<std::string> before = dir.names();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        ProcessOptions options;
        options.send_signal = ProcessOptions::Signal {sig, 40ms};
        const auto r = run("cutreel", {"f", "old.ani", std::to_string(frames)}, options);
        EXPECT_EQ(r.signal, sig) << "status " << r.status << ": " << r.err;
        EXPECT_EQ(get("old.ani"), (Bytes {1, 0, 0, 0, 0, 0})) << strsignal(sig);
        EXPECT_EQ(dir.names(), before) << strsignal(sig);
    }
}

// `ulimit -f` as a shell sets it: SIGXFSZ keeps its default action there.
TEST_F(Hostile, FileSizeLimitIsAnErrorNamingTheOutput)
{
    put_picture("a.pcc", pattern_picture(100, 100));
    put("old.spr", Bytes(50, 7));
    const auto r = shell("ulimit -f 4; exec cutcel a.pcc old.spr");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cutcel: old.spr: cannot write: File too large\n");
    EXPECT_EQ(get("old.spr"), Bytes(50, 7));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"a.pcc", "old.spr"}));
}

TEST_F(Hostile, InputFromAPipe)
{
    put_picture("a.pcc", pattern_picture(33, 20));
    const Bytes sprite = reference_sprite();
    const auto piped = shell("cat a.pcc | cutcel /dev/stdin a.spr");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(get("a.spr"), sprite);

    // Past the bound: refused, with nothing written.
    ProcessOptions huge;
    huge.stdin_text = std::string(17u << 20, '\x0A');
    const auto r = run("cutcel", {"/dev/stdin", "b.spr"}, huge);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        "cutcel: /dev/stdin: cannot read: more than 16777216 bytes from a pipe, longer than any "
        "valid input\n");
    EXPECT_FALSE(exists("b.spr"));
}

// A FIFO with no peer is refused at once, as input, as output, as a sprite
// file and as a palette; a device is no sprite file.
TEST_F(Hostile, FifosWithNoPeerAndDevicesAreRefused)
{
    put_picture("a.pcc", pattern_picture(8, 8));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "s0.spr").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "z0.spr");
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"cutcel", {"fifo", "a.spr"},
            "cutcel: fifo: cannot read: no process writes to it (a FIFO or pipe with no writer)\n"},
        {"cutcel", {"a.pcc", "fifo"},
            "cutcel: fifo: cannot open: a FIFO that no process is reading\n"},
        {"huegrab", {"fifo", "a.pal"},
            "huegrab: fifo: cannot read: no process writes to it (a FIFO or pipe with no "
            "writer)\n"},
        {"celreel", {"s", "a.ani", "1"},
            "celreel: s0.spr: cannot read: no process writes to it (a FIFO or pipe with no "
            "writer)\n"},
        {"celreel", {"z", "a.ani", "1"}, "celreel: z0.spr: cannot open: a device, not a file\n"},
    };
    for (const Case& c : cases) {
        ProcessOptions options;
        options.timeout = 5s;
        const auto r = run(c.program, c.args, options);
        EXPECT_FALSE(r.timed_out) << c.program << " " << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.status, 1) << c.program << " " << c.args[0];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find("Completed"), std::string::npos) << r.out;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"a.pcc", "fifo", "s0.spr", "z0.spr"}));
}

} // namespace
} // namespace celkit::test
