// grabcel end to end under the headless runner: the real program, key
// scripts, its sprite files and its screens (raw dumps).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/pcx.h"
#include "platform/svgakit.h"
#include "svga/fast.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/screen_oracle.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPage = 640 * 480;
const char* const kPython = "/usr/bin/python3";

fs::path title_picture()
{
    return fs::path(CELKIT_BINARY_DIR) / "art" / "title.pcx";
}

// The title picture's pixels as PIL reads them.
const Bytes& title_pixels()
{
    static const Bytes pixels = [] {
        const auto r = run_process(kPython,
            {"-c",
                "import sys\nfrom PIL import Image\n"
                "sys.stdout.buffer.write(Image.open(sys.argv[1]).tobytes())",
                title_picture().string()});
        return Bytes(r.out.begin(), r.out.end());
    }();
    return pixels;
}

struct Rect {
    int x, y, w, h;
};

// `picture` with the box outline drawn as grabcel draws it.
Bytes with_box(Bytes picture, Rect b)
{
    xor_box_outline(picture, b.x, b.y, b.w, b.h);
    return picture;
}

// The sprite file of rectangle `b` of `picture`.
Bytes crop_sprite(const Bytes& picture, Rect b)
{
    Bytes out {static_cast<std::uint8_t>(b.w), static_cast<std::uint8_t>(b.w >> 8),
        static_cast<std::uint8_t>(b.h), static_cast<std::uint8_t>(b.h >> 8)};
    for (int y = b.y; y < b.y + b.h; ++y) {
        const auto row = picture.begin() + y * 640 + b.x;
        out.insert(out.end(), row, row + b.w);
    }
    return out;
}

// The 16 top rows of a dump as the console shows `text` from column 1 on
// colour 0.
Bytes top_rows_showing(const std::string& text)
{
    Bytes page(kPage, 0);
    draw_console_text(page, 1, 1, text);
    return Bytes(page.begin(), page.begin() + 640 * 16);
}

Bytes top_rows(const Bytes& dump)
{
    return Bytes(dump.begin(), dump.begin() + 640 * 16);
}

Bytes below_top_rows(const Bytes& dump)
{
    return Bytes(dump.begin() + 640 * 16, dump.begin() + kPage);
}

class Grabcel : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kPython) || title_pixels().size() != kPage) {
            GTEST_SKIP() << "python3 with PIL is not installed";
        }
    }

    ProcessResult run(
        const std::string& script, const std::vector<std::string>& args = {"title.pcx"})
    {
        fs::copy_file(title_picture(), dir_ / "title.pcx", fs::copy_options::overwrite_existing);
        write_bytes(dir_ / "keys.txt", Bytes(script.begin(), script.end()));
        std::vector<std::string> full = {"--keys", "keys.txt", "grabcel"};
        full.insert(full.end(), args.begin(), args.end());
        ProcessOptions options;
        options.cwd = dir_.path();
        return run_process(program_path("celkit-run"), full, options);
    }

    Bytes file(const std::string& name) const { return read_bytes(dir_ / name); }
    Bytes page(const std::string& dump) const
    {
        const Bytes d = file(dump);
        return d.size() >= kPage ? Bytes(d.begin(), d.begin() + kPage) : Bytes {};
    }
    bool exists(const std::string& name) const { return fs::exists(dir_ / name); }

    TempDir dir_;
};

// The keys that move and size the box from (0, 0) 50 x 50 to (14, 25)
// 56 x 51: arrows alone by 5 (a held arrow repeating), right Shift by 1,
// left Shift and Ctrl size by 1 and 5.
const char* const kMoves = "tap right\ntap right\ntap right\n"
                           "hold down 300 100 20\n" // the press and 4 repeats: y 25
                           "press l_shift\ntap right\ntap down\nrelease l_shift\n"
                           "press ctrl\ntap right\nrelease ctrl\n"
                           "press r_shift\ntap left\nrelease r_shift\n";
const Rect kMoved {14, 25, 56, 51};

TEST_F(Grabcel, SavesExactlyThePixelsInsideTheBox)
{
    const std::string script = std::string(kMoves)
        + "dump before.bin\ntap enter\ndump ask.bin\ntype y\ntap enter\ndump name.bin\n"
          "type crop\ntap enter\ndump saved.bin\ntap space\ndump after.bin\ntap esc\n";
    const auto r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("crop.spr"), crop_sprite(title_pixels(), kMoved));

    const Bytes boxed = with_box(title_pixels(), kMoved);
    EXPECT_EQ(page("before.bin"), boxed);
    // The dialogue erases the box, saves the top rows, asks in them, and
    // puts everything back afterwards.
    EXPECT_EQ(top_rows(page("ask.bin")), top_rows_showing("Save (y/n)?"));
    EXPECT_EQ(below_top_rows(page("ask.bin")), below_top_rows(title_pixels()));
    EXPECT_EQ(top_rows(page("name.bin")), top_rows_showing("Filename:"));
    EXPECT_EQ(top_rows(page("saved.bin")), top_rows_showing("Success !! Press Any Key"));
    EXPECT_EQ(page("after.bin"), boxed);
    // The colour table holds the picture's palette, shifted.
    const Bytes pcx = file("title.pcx");
    const Bytes dump = file("after.bin");
    ASSERT_EQ(dump.size(), kPage + 768);
    for (std::size_t i = 0; i < 768; ++i) {
        ASSERT_EQ(dump[kPage + i], pcx[pcx.size() - 768 + i] >> 2) << i;
    }
}

struct Answer {
    const char* name;
    const char* typed;
    bool saves;
};

void PrintTo(const Answer& a, std::ostream* os)
{
    *os << a.name;
}

class GrabcelAnswers : public Grabcel, public ::testing::WithParamInterface<Answer> { };

TEST_P(GrabcelAnswers, OnlyTheFirstCharacterCounts)
{
    // A saving answer is followed by the name and the success key; any other
    // returns to the box at once.
    const std::string then = GetParam().saves ? "type a\ntap enter\ntap space\n" : "";
    const auto r = run(std::string("tap enter\ntype ") + GetParam().typed + "\ntap enter\n" + then
        + "dump after.bin\ntap esc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(exists("a.spr"), GetParam().saves);
    EXPECT_EQ(page("after.bin"), with_box(title_pixels(), {0, 0, 50, 50}));
}

INSTANTIATE_TEST_SUITE_P(Table, GrabcelAnswers,
    ::testing::Values(Answer {"LowerY", "y", true}, Answer {"UpperY", "Y", true},
        Answer {"Yes", "yes", true}, Answer {"No", "n", false}, Answer {"Other", "xy", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Grabcel, NamesAreCutAtTheRowsEndAndBackspaceErases)
{
    const std::string long_name(90, 'n');
    const auto r = run("tap enter\ntype y\ntap enter\ntype ab\ntap backspace\ntype c.spr\n"
                       "tap enter\ntap space\n"
                       "tap enter\ntype y\ntap enter\ntype "
        + long_name + "\ndump long.bin\ntap enter\ntap space\ntap esc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // A name that already ends in .spr gets a second one.
    EXPECT_TRUE(exists("ac.spr.spr"));
    // What fits after "Filename:" on the row: 71 characters.
    EXPECT_TRUE(exists(std::string(71, 'n') + ".spr"));
    EXPECT_EQ(top_rows(page("long.bin")), top_rows_showing("Filename:" + std::string(71, 'n')));
}

TEST_F(Grabcel, AFailedSaveSaysWhyAndLeavesNothing)
{
    const auto r = run("tap enter\ntype y\ntap enter\ntype nodir/x\ntap enter\n"
                       "dump failed.bin\ntap space\ndump after.bin\ntap esc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string prefix = "grabcel: nodir/x.spr: ";
    ASSERT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    const std::string why = r.err.substr(prefix.size(), r.err.find('\n') - prefix.size());
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
    EXPECT_EQ(top_rows(page("failed.bin")),
        top_rows_showing("Cannot save nodir/x.spr: " + why + ". Press Any Key"));
    EXPECT_EQ(page("after.bin"), with_box(title_pixels(), {0, 0, 50, 50}));
    EXPECT_EQ(dir_.names(),
        (std::vector<std::string> {"after.bin", "failed.bin", "keys.txt", "title.pcx"}));
}

// Boxes that cannot be saved are refused in the top row; a key returns to
// the box.  A box of width 0 saves a valid empty sprite.
TEST_F(Grabcel, BoxesOfNoPixelsOrTooManyPixels)
{
    std::string script = "press ctrl\n";
    for (int i = 0; i < 11; ++i) {
        script += "tap left\n"; // width 50 - 55 = -5
    }
    script += "release ctrl\ntap enter\ndump negative.bin\ntap space\n";
    script += "press ctrl\ntap right\nrelease ctrl\n"; // width 0
    script += "tap enter\ntype y\ntap enter\ntype empty\ntap enter\ntap space\n";
    script += "press ctrl\n";
    for (int i = 0; i < 60; ++i) {
        script += "tap right\ntap down\n"; // 300 x 350
    }
    script += "release ctrl\ntap enter\ndump large.bin\ntap space\ndump after.bin\ntap esc\n";
    const auto r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(top_rows(page("negative.bin")),
        top_rows_showing("Box -5 x 50: a negative size cannot be saved. Press Any Key"));
    EXPECT_EQ(file("empty.spr"), (Bytes {0, 0, 50, 0}));
    EXPECT_EQ(top_rows(page("large.bin")),
        top_rows_showing(
            "Box 300 x 350 = 105000 pixels: a sprite holds at most 65535. Press Any Key"));
    EXPECT_EQ(page("after.bin"), with_box(title_pixels(), {0, 0, 300, 350}));
}

// Off the screen the box saves what the banked copy reads there (other
// rows of the picture, as the library addresses them), never memory the kit
// does not own.
TEST_F(Grabcel, ABoxPartlyOffTheScreenSavesWhatTheCopyReads)
{
    const auto r = run("tap left\ntap up\ntap enter\ntype y\ntap enter\ntype off\ntap enter\n"
                       "tap space\ntap esc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    initSuperVGA();
    setSuperVGAMode(kMode640x480x256);
    LoadPutPcx((dir_ / "title.pcx").string().c_str());
    Bytes want {50, 0, 50, 0};
    want.resize(4 + 50 * 50);
    GetImage_Fast(-5, -5, 50, 50, want.data() + 4);
    restoreMode();
    EXPECT_EQ(file("off.spr"), want);
}

// Whatever a dialogue leaves on the screen, the picture comes back as it
// was, and a later save of the box holds the picture, never the dialogue.
struct Aftermath {
    const char* name;
    const char* setup; // keys before the dialogue
    std::string dialogue; // one dialogue, from its Enter back to the box
    bool savable; // the box can be saved afterwards
};

void PrintTo(const Aftermath& a, std::ostream* os)
{
    *os << a.name;
}

class GrabcelAftermath : public Grabcel, public ::testing::WithParamInterface<Aftermath> { };

TEST_P(GrabcelAftermath, ThePictureAndLaterSavesComeBackAsTheyWere)
{
    const Aftermath& a = GetParam();
    std::string script
        = std::string(a.setup) + "dump before.bin\n" + a.dialogue + "dump after.bin\n";
    if (a.savable) {
        script
            += "tap enter\ntype y\ntap enter\ntype again\ntap enter\ntap space\ndump saved.bin\n";
    }
    const auto r = run(script + "tap esc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes before = page("before.bin");
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(page("after.bin") == before) << "the dialogue's text stayed on the screen";
    if (a.savable) {
        EXPECT_TRUE(file("again.spr") == crop_sprite(title_pixels(), {0, 0, 50, 50}));
        EXPECT_TRUE(page("saved.bin") == before);
    }
}

std::string repeated(const std::string& line, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += line;
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, GrabcelAftermath,
    ::testing::Values(
        // The answer is typed on the second row after a stray Enter.
        Aftermath {"StrayEnterAtTheAnswer", "", "tap enter\ntap enter\ntype n\ntap enter\n", true},
        // Thirty Enters reach the last row and scroll the picture up.
        Aftermath {"ThirtyEntersScrollThePicture", "",
            "tap enter\n" + repeated("tap enter\n", 30) + "type n\ntap enter\n", true},
        // An arrow at "Press Any Key" leaves no character for the next answer.
        Aftermath {"AnArrowAtPressAnyKey", "",
            "tap enter\ntype y\ntap enter\ntype a\ntap enter\ntap right\n", true},
        // A box of 10055 x 10055: its refusal (81 characters) goes on in the
        // second row.
        Aftermath {"ARefusalLongerThanTheRow",
            "press ctrl\nhold right 2000 0 1000\nhold down 2000 0 1000\nrelease ctrl\n",
            "tap enter\ntap space\n", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Grabcel, EnterAndEscInOneTurnRunTheDialogueFirst)
{
    const auto r = run("send 0x1C 0x01\ndump ask.bin\ntype n\ntap enter\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(top_rows(page("ask.bin")), top_rows_showing("Save (y/n)?"));
}

TEST_F(Grabcel, AMissingPictureEndsWithItsTextAndTheFileNamed)
{
    const auto r = run("tap esc\n", {"none.pcx"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "grabcel: none.pcx: cannot open: No such file or directory\njvnkjdfnjs\n");
}

TEST_F(Grabcel, UsageNeverTouchesTheDisplay)
{
    ProcessOptions options;
    options.cwd = dir_.path();
    const auto r = run_process(program_path("celkit-run"), {"--dump", "d.bin", "grabcel"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
        "\nSprite File Maker From Pcx File\nCopyright (C) the celkit authors\n"
        "Written by the celkit authors for the celkit picture toolchain\n\nUsage:grabcel "
        "<pcxfile>");
    EXPECT_FALSE(exists("d.bin"));
}

// The same script gives the same screens on every run, however busy the
// machine: every dump is taken when the program has settled.  The runs
// start once a thread spins on every core.
TEST_F(Grabcel, SameScreensEveryRunUnderLoad)
{
    std::atomic<bool> stop {false};
    std::atomic<unsigned> spinning {0};
    std::vector<std::thread> load;
    const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) {
        load.emplace_back([&stop, &spinning] {
            spinning.fetch_add(1);
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                spin = spin + 1;
            }
        });
    }
    while (spinning.load() < threads) {
        std::this_thread::yield();
    }
    std::vector<Bytes> firsts;
    for (int run_number = 0; run_number < 20; ++run_number) {
        const auto r = run(std::string(kMoves)
            + "dump mid.bin\ntap enter\ndump ask.bin\ntype n\n"
              "tap enter\ntap up\ndump end.bin\ntap esc\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const Bytes mid = page("mid.bin");
        const Bytes ask = page("ask.bin");
        const Bytes end = page("end.bin");
        if (run_number == 0) {
            EXPECT_EQ(mid, with_box(title_pixels(), kMoved));
            EXPECT_EQ(end, with_box(title_pixels(), {14, 20, 56, 51}));
            firsts = {mid, ask, end};
        } else {
            EXPECT_EQ(mid, firsts[0]) << "run " << run_number;
            EXPECT_EQ(ask, firsts[1]) << "run " << run_number;
            EXPECT_EQ(end, firsts[2]) << "run " << run_number;
        }
        fs::remove(dir_ / "mid.bin");
        fs::remove(dir_ / "ask.bin");
        fs::remove(dir_ / "end.bin");
    }
    stop = true;
    for (std::thread& t : load) {
        t.join();
    }
}

} // namespace
} // namespace celkit::test
