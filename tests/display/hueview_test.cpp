// hueview end to end under the headless runner, and the runner's own
// options, scripts and exits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "platform/runner/key_script.h"
#include "platform/svgakit.h"
#include "tests/display/hueview_screen.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

class Runner : public ::testing::Test {
protected:
    void SetUp() override { write_bytes(dir_ / "test.pal", test_palette()); }

    ProcessResult run(const std::vector<std::string>& args, const std::string& script = "",
        ProcessOptions options = {})
    {
        std::vector<std::string> full;
        if (!script.empty()) {
            write_bytes(dir_ / "keys.txt", std::vector<std::uint8_t>(script.begin(), script.end()));
            full = {"--keys", "keys.txt"};
        }
        full.insert(full.end(), args.begin(), args.end());
        options.cwd = dir_.path();
        return run_process(program_path("celkit-run"), full, options);
    }

    std::vector<std::uint8_t> file(const std::string& name) const
    {
        return read_bytes(dir_ / name);
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

    TempDir dir_;
};

std::uint8_t pixel(const std::vector<std::uint8_t>& dump, int x, int y)
{
    return dump[static_cast<std::size_t>(y * 640 + x)];
}

// Reads an 8-bit RGB PNG; empty when it is not one of 640 x 480.
std::vector<std::uint8_t> read_png_rgb(const std::filesystem::path& path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (image.width != 640 || image.height != 480
        || !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return rgb;
}

TEST_F(Runner, HueviewDrawsTheGridAndEndsOnAKey)
{
    const auto r
        = run({"--dump", "grid.bin", "--shot", "grid.png", "hueview", "test.pal"}, "tap space\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const auto dump = file("grid.bin");
    ASSERT_EQ(dump.size(), kDumpBytes);
    const std::vector<std::uint8_t> page(dump.begin(), dump.begin() + 640 * 480);
    const std::vector<std::uint8_t> table(dump.begin() + 640 * 480, dump.end());
    EXPECT_EQ(table, expected_table(test_palette()));
    EXPECT_TRUE(page == expected_grid());

    // The corners of the layout, read directly.
    struct Corner {
        int x, y, colour;
    };
    const Corner corners[] = {
        {80, 0, 1},
        {109, 14, 1},
        {110, 0, 2},
        {500, 0, 15},
        {529, 14, 15},
        {530, 0, 0},
        {49, 0, 0},
        {50, 30, 16},
        {79, 44, 16},
        {500, 450, 255},
        {529, 464, 255},
        {639, 479, 0},
        {50, 29, 0},
        {0, 240, 0},
    };
    for (const Corner& c : corners) {
        EXPECT_EQ(pixel(dump, c.x, c.y), c.colour) << c.x << "," << c.y;
    }
    // A label's 16th row is the first row of the box below, which covers it.
    for (int x = 50; x < 530; ++x) {
        EXPECT_EQ(pixel(dump, x, 30), 16 + (x - 50) / 30) << x;
    }
    // Colour 255's label: cells at columns 505 to 528 from row 465, of which
    // rows 465 to 479 are on the screen; glyph bits in 255, the rest 0.
    const std::uint8_t* font = getFontVec();
    for (int row = 0; row < 15; ++row) {
        for (int col = 0; col < 24; ++col) {
            const bool bit = font['5' * 16 + row] & (0x80 >> (col % 8));
            const bool bit2 = font['2' * 16 + row] & (0x80 >> (col % 8));
            const bool set = col < 8 ? bit2 : bit;
            EXPECT_EQ(pixel(dump, 505 + col, 465 + row), set ? 255 : 0) << col << "," << row;
        }
    }
    // The PNG is the same screen through the colour table.
    EXPECT_TRUE(read_png_rgb(dir_ / "grid.png") == dump_rgb(dump));
}

TEST_F(Runner, EveryWayOfGivingTheKeyEndsItTheSameWay)
{
    const char* scripts[] = {
        "tap space\n",
        "# comment\ntype q\n",
        "send 0x1C 0x9C\n",
        "press grey_up\nrelease grey_up\n",
        "dump early.bin\ntap enter\n",
    };
    const auto reference = expected_grid();
    for (const char* script : scripts) {
        const auto r = run({"--dump", "end.bin", "hueview", "test.pal"}, script);
        EXPECT_EQ(r.status, 0) << script << r.err;
        const auto dump = file("end.bin");
        ASSERT_EQ(dump.size(), kDumpBytes) << script;
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), dump.begin())) << script;
    }
    // The dump taken while hueview waited for its key is the final screen.
    EXPECT_EQ(file("early.bin"), file("end.bin"));
}

TEST_F(Runner, SameScriptGivesTheSameDumpEveryTime)
{
    // Each run takes its own dump while hueview waits for its key, a moment
    // the runner must wait for; the dumps at the end are taken whatever the
    // timing, so they prove nothing.
    constexpr int kRuns = 20;
    for (int i = 0; i < kRuns; ++i) {
        const std::string script = "dump mid" + std::to_string(i) + ".bin\ntap space\n";
        write_bytes(dir_ / ("keys" + std::to_string(i) + ".txt"),
            std::vector<std::uint8_t>(script.begin(), script.end()));
    }
    // All runs at once, so that they also run on a loaded machine.
    std::vector<std::future<ProcessResult>> runs;
    for (int i = 0; i < kRuns; ++i) {
        const std::string keys = "keys" + std::to_string(i) + ".txt";
        runs.push_back(std::async(std::launch::async, [this, keys] {
            ProcessOptions options;
            options.cwd = dir_.path();
            return run_process(
                program_path("celkit-run"), {"--keys", keys, "hueview", "test.pal"}, options);
        }));
    }
    for (auto& f : runs) {
        const auto r = f.get();
        EXPECT_EQ(r.status, 0) << r.err;
    }
    const auto grid = expected_grid();
    for (int i = 0; i < kRuns; ++i) {
        const auto dump = file("mid" + std::to_string(i) + ".bin");
        ASSERT_EQ(dump.size(), kDumpBytes) << i;
        EXPECT_TRUE(std::equal(grid.begin(), grid.end(), dump.begin())) << "run " << i;
        EXPECT_TRUE(dump == file("mid0.bin")) << "run " << i;
    }
}

TEST_F(Runner, MissingPaletteEndsInGraphicsModeWithTheMessage)
{
    const auto r = run({"--dump", "d.bin", "hueview", "no-such.pal"}, "tap space\n");
    EXPECT_EQ(r.status, 1);
    // On the graphics screen at the console cursor, and on standard error
    // for the terminal (the window closes as the program ends).
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Cannot Found Palette File\n");
    // The screen was cleared and no palette loaded: the text, in the
    // console's colour on colour 0, is all there is, and it shows: the mode
    // set loaded the BIOS's table, where colour 0 is black and 15 white.
    std::vector<std::uint8_t> expected(kDumpBytes - 768, 0);
    draw_console_text(expected, 1, 1, "Cannot Found Palette File");
    const auto dump = file("d.bin");
    ASSERT_EQ(dump.size(), kDumpBytes);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dump.begin()));
    const auto table = dump.begin() + static_cast<std::ptrdiff_t>(expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(table, table + 3), (std::vector<std::uint8_t> {0, 0, 0}));
    const auto white = table + 15 * 3;
    EXPECT_EQ(
        std::vector<std::uint8_t>(white, white + 3), (std::vector<std::uint8_t> {63, 63, 63}));
}

TEST_F(Runner, UsageNeverTouchesTheDisplay)
{
    const std::string usage = "HUEVIEW - palette viewer\n\n"
                              "Copyright (C) the celkit authors\n"
                              "Written by the celkit authors for the celkit picture toolchain\n\n"
                              "Usage:hueview <palfile>";
    for (const std::vector<std::string>& args :
        {std::vector<std::string> {}, std::vector<std::string> {"test.pal", "more"}}) {
        std::vector<std::string> full = {"--dump", "d.bin", "--shot", "s.png", "hueview"};
        full.insert(full.end(), args.begin(), args.end());
        const auto r = run(full);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, usage);
        EXPECT_NE(r.err.find("hueview set no graphics mode; d.bin not written"), std::string::npos)
            << r.err;
        EXPECT_FALSE(exists("d.bin"));
        EXPECT_FALSE(exists("s.png"));
    }
}

TEST_F(Runner, TimeoutStopsTheProgramWith124)
{
    const auto r
        = run({"--timeout", "0.3", "--dump", "d.bin", "hueview", "test.pal"}, "wait 60000\n");
    EXPECT_EQ(r.status, 124);
    EXPECT_NE(r.err.find("celkit-run: hueview did not end within 0.3 seconds; stopped"),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(exists("d.bin"));
    // A wait longer than the clock can count still lasts to the timeout.
    const auto waited
        = run({"--timeout", "0.3", "hueview", "test.pal"}, "wait 9223372036854775807\ntap space\n");
    EXPECT_EQ(waited.status, 124) << waited.err;
}

TEST_F(Runner, BadCommandLinesAndScriptsAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {{"hueview", "test.pal"}, "tap space\nwait soon\n",
            "keys.txt:2: 'soon' is not a number of milliseconds"},
        {{"nosuch"}, "", "no program called 'nosuch'"},
        {{}, "", "no program given"},
        {{"--timeout", "0", "hueview"}, "", "--timeout: '0' is not a positive number of seconds"},
        {{"--timeout", "ten", "hueview"}, "", "--timeout: 'ten' is not a positive number"},
        {{"--frames", "2", "hueview"}, "", "unknown option '--frames'"},
        {{"--dump"}, "", "--dump needs a value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--dump", "d.bin"});
        const auto r = run(args, c.script);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(exists("d.bin")) << c.message;
    }
}

TEST_F(Runner, UnwritableDumpIsAnErrorAndLeavesNothing)
{
    const auto r = run({"--dump", "no-dir/d.bin", "hueview", "test.pal"}, "tap space\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no-dir/d.bin"), std::string::npos) << r.err;
    const auto s = run({"hueview", "test.pal"}, "shot no-dir/s.png\ntap space\n");
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find("keys.txt:1: no-dir/s.png"), std::string::npos) << s.err;
    EXPECT_EQ(dir_.names(), (std::vector<std::string> {"keys.txt", "test.pal"}));
}

// Key scripts that are no scripts: each refused at once with a message
// naming it, none read past its bound, none waited for.
TEST_F(Runner, ScriptsThatCannotBeReadAreRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir_ / "folder");
    const std::string big(runner::kMaxScriptBytes + 1, '\n');
    write_bytes(dir_ / "big.keys", std::vector<std::uint8_t>(big.begin(), big.end()));
    struct Case {
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"/dev/zero", "/dev/zero: cannot read the key script (cannot open: a device, not a file)"},
        {"folder", "folder: cannot read the key script (cannot read: Is a directory)"},
        {"fifo", "fifo: cannot read the key script (cannot read: no process writes to it"},
        {"big.keys", "big.keys: cannot read the key script (cannot read: longer than 1048576"},
    };
    for (const Case& c : cases) {
        ProcessOptions options;
        options.timeout = std::chrono::seconds(5);
        const auto r = run({"--keys", c.script, "hueview", "test.pal"}, "", options);
        EXPECT_FALSE(r.timed_out) << c.script;
        EXPECT_EQ(r.status, 1) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A script whose writer never writes is read under the timeout.
TEST_F(Runner, TimeoutCoversReadingTheScript)
{
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    const int writer = ::open((dir_ / "fifo").c_str(), O_RDWR); // a writer that never writes
    ASSERT_GE(writer, 0);
    ProcessOptions options;
    options.timeout = std::chrono::seconds(5);
    const auto r = run({"--timeout=0.5", "--keys=fifo", "hueview", "test.pal"}, "", options);
    ::close(writer);
    EXPECT_EQ(r.status, 124);
    EXPECT_EQ(r.err, "celkit-run: the key script fifo did not come within 0.5 seconds; stopped\n");
}

// A bad line is quoted short and escaped, however long it is and whatever
// bytes it holds.
TEST_F(Runner, BadLineIsQuotedShortAndEscaped)
{
    std::string line = "jump\x01\x1b[2J";
    line += '\0';
    line += std::string(900000, 'x'); // echoed whole, twice, before
    const auto r = run({"hueview", "test.pal"}, line + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        "celkit-run: keys.txt:1: unknown command "
        "'jump\\x01\\x1B[2J\\x00xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' "
        "(line: 'jump\\x01\\x1B[2J\\x00xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...')\n");
}

TEST_F(Runner, OptionsTakeTheirValueEitherWay)
{
    const auto r = run({"--timeout=5", "--dump=d.bin", "hueview", "test.pal"}, "tap space\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("d.bin").size(), kDumpBytes);
    const auto bad = run({"--frames=2", "hueview", "test.pal"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("unknown option '--frames'"), std::string::npos) << bad.err;
    const auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* listed : {"tap KEY", "type TEXT", "send 0xNN", "a to z, 0 to 9", "grey_up"}) {
        EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
    }
}

// With no script, a program that waits for a key is told about at once.
TEST_F(Runner, WaitingWithNoScriptIsToldAtOnce)
{
    // A palette of 6-bit values: test.pal's 8-bit values are warned of.
    write_bytes(dir_ / "plain.pal", std::vector<std::uint8_t>(768, 0x15));
    const auto r = run({"--timeout", "0.5", "hueview", "plain.pal"});
    EXPECT_EQ(r.status, 124);
    EXPECT_EQ(r.err,
        "celkit-run: hueview waits for a key, and no --keys script gives one; it will be stopped "
        "after 0.5 seconds\n"
        "celkit-run: hueview did not end within 0.5 seconds; stopped\n");
}

// A screen file with no script: the program is given Esc once it first
// waits, so the run ends at once with the screen it showed, as a script
// of one Esc gives it; a program that polls its keys ends the same way.
TEST_F(Runner, ScreenFileWithNoScriptEndsAtTheFirstWait)
{
    write_bytes(dir_ / "plain.pal", std::vector<std::uint8_t>(768, 0x15));
    const auto scripted = run({"--dump", "esc.bin", "hueview", "plain.pal"}, "tap esc\n");
    ASSERT_EQ(scripted.status, 0) << scripted.err;
    const auto bare
        = run({"--timeout", "5", "--shot", "s.png", "--dump", "d.bin", "hueview", "plain.pal"});
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.err, "");
    EXPECT_TRUE(file("d.bin") == file("esc.bin"));
    EXPECT_FALSE(file("s.png").empty());

    const std::vector<std::uint8_t> one_frame = {1, 0, 2, 0, 1, 0, 7, 8};
    write_bytes(dir_ / "one.ani", one_frame);
    const auto polling
        = run({"--timeout", "5", "--dump", "r.bin", "reelrun", "one.ani", "test.pal"});
    EXPECT_EQ(polling.status, 0) << polling.err;
    EXPECT_EQ(file("r.bin").size(), kDumpBytes);
}

// A screen file on standard output gets the screen alone; the program's
// console text goes to standard error.
TEST_F(Runner, ScreenFileOnStandardOutput)
{
    const auto to_file = run({"--dump", "d.bin", "hueview", "test.pal"}, "tap space\n");
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    const auto to_stdout = run({"--dump", "/dev/stdout", "hueview", "test.pal"}, "tap space\n");
    EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
    const std::vector<std::uint8_t> dump = file("d.bin");
    EXPECT_TRUE(to_stdout.out == std::string(dump.begin(), dump.end()));
    // The usage text, which goes to standard output, goes to standard error.
    const auto usage = run({"--dump", "/dev/stdout", "hueview"});
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("Usage:hueview <palfile>"), std::string::npos) << usage.err;
}

} // namespace
} // namespace celkit::test
