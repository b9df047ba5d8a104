// reelrun end to end under the headless runner: the sample animation
// stepped with Space and wrapping, held Space, Esc at once, the sizes that
// fit the 20 pages and the failures of each step, every page given back.
#include <gtest/gtest.h>

#include "platform/runner/key_script.h"
#include "tests/display/hueview_screen.h"
#include "tests/display/viewer_screen.h"

namespace celkit::test {
namespace {

// Part of a message looked for in the error output; finding it means the program ended without
// returning its pages.
constexpr const char* kPagesLeft = "expanded-memory pages still allocated";

// An animation file of `count` frames of w x h, frame f a solid f + 1.
Bytes solid_frames(int count, int w, int h)
{
    // The count, and each width and height, are stored as 16 bits with the low byte first: 300
    // frames would begin 2C 01.
    Bytes b = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
    for (int f = 0; f < count; ++f) {
        b.insert(b.end(),
            {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8)});
        // Pixels start at 1, not 0, so even frame 0 stands out from the page's background of 0.
        // The value wraps in a byte from frame 255 on; the tests here make at most 80 frames.
        // Widening before the multiplication keeps the product out of int.
        b.insert(b.end(), static_cast<std::size_t>(w) * h, static_cast<std::uint8_t>(f + 1));
    }
    return b;
}

class Reelrun : public ::testing::Test {
protected:
    // The page reelrun shows with frame j of `ani` on it.
    Bytes expected(const std::string& ani, int j) const
    {
        // Rebuilt from scratch for every comparison, so text or pixels left over from an earlier
        // frame would show up as a difference.
        Bytes page(kPageBytes, 0);
        draw_text(page, 0, 0, "Name:", 255);
        draw_text(page, 40, 0, ani, 255);
        draw_text(page, 0, 16, "Press ESC Key to Exit", 255);
        draw_text(page, 0, 32, "Press Space Key to Turn Frame", 255);
        draw_text(page, 130, 100, "Current Frame:", 255);
        // The number directly follows its label: 130 plus 14 characters of 8 pixels is 242. Frames
        // are counted from 0 on the screen.
        draw_text(page, 242, 100, std::to_string(j), 255);
        // Reads the frame from the same file the program was given; at() throws if j is past the
        // last frame.
        const Picture frame = ani_frames(folder_.file(ani)).at(static_cast<std::size_t>(j));
        put_sprite(page, 130, 130, frame.w, frame.h, frame.pixels.data());
        return page;
    }
    ViewerFolder folder_;
};

TEST_F(Reelrun, SpaceStepsThroughTheFramesAndWraps)
{
    // Dumps the page before any key and again after each of 25 presses. With 24 frames, press 24
    // returns to frame 0 and press 25 shows frame 1, so the wrap and the step after it are both
    // covered.
    std::string script = "dump f0.bin\n";
    for (int k = 1; k <= 25; ++k) {
        script += "tap space\ndump f" + std::to_string(k) + ".bin\n";
    }
    script += "tap esc\n";
    const auto r = folder_.run({"--dump", "end.bin", "reelrun", "walk.ani", "game.pal"}, script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "") << "no page left allocated";
    for (int k = 0; k <= 25; ++k) {
        // Compared inside EXPECT_TRUE, so a failure reports the number of presses and not two
        // whole pages of bytes.
        EXPECT_TRUE(dump_page(folder_.file("f" + std::to_string(k) + ".bin"))
            == expected("walk.ani", k % 24))
            << "after " << k << " presses";
    }
    EXPECT_EQ(dump_table(folder_.file("f0.bin")), expected_table(folder_.file("game.pal")));
    // Esc must leave the screen as it was: the dump taken at exit equals the one taken after the
    // last press.
    EXPECT_EQ(folder_.file("end.bin"), folder_.file("f25.bin"));
}

TEST_F(Reelrun, EscBeforeAnySpaceAndAOneFrameAnimation)
{
    auto r = folder_.run({"--dump", "end.bin", "reelrun", "walk.ani", "game.pal"}, "tap esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(dump_page(folder_.file("end.bin")) == expected("walk.ani", 0));

    // With a single frame each press wraps straight back to frame 0, so two taps must leave the
    // page unchanged.
    folder_.write("one.ani", solid_frames(1, 10, 10));
    r = folder_.run(
        {"--dump", "end.bin", "reelrun", "one.ani", "game.pal"}, "tap space\ntap space\ntap esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dump_page(folder_.file("end.bin")) == expected("one.ani", 0));
}

TEST_F(Reelrun, HeldSpaceStepsOnceForEachRepeat)
{
    // Held for 1 s: the make code, then repeats from 500 ms at 10 a second.
    runner::Command hold;
    // The count of repeats comes from the runner's own function, so this test follows the runner
    // if its repeat timing changes. The 1000 here must match the one in the script below.
    hold.wait_ms = 1000;
    const long steps = 1 + runner::repeat_count(hold);
    // More than two steps proves that repeats arrived beyond the first make code. The steps are
    // used below as a frame index without wrapping, so the hold must stay short enough to remain
    // under 24.
    ASSERT_GT(steps, 2);
    const auto r = folder_.run(
        {"--dump", "end.bin", "reelrun", "walk.ani", "game.pal"}, "hold space 1000\ntap esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(
        dump_page(folder_.file("end.bin")) == expected("walk.ani", static_cast<int>(steps)));
}

TEST_F(Reelrun, SeventyNineFramesOfSixtyFourSquareFitTheTwentyPages)
{
    // A 64 x 64 frame has 4096 pixels, four to a 16,384-byte page. Eighty frames would fill all
    // twenty pages with pixels alone, leaving no room for anything beside them, and are refused;
    // 79 leave 4096 bytes over.
    folder_.write("79.ani", solid_frames(79, 64, 64));
    folder_.write("80.ani", solid_frames(80, 64, 64));
    auto r = folder_.run(
        {"--dump", "end.bin", "reelrun", "79.ani", "game.pal"}, "tap space\ntap space\ntap esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dump_page(folder_.file("end.bin")) == expected("79.ani", 2));

    // The first run's dump must go, or the check below that no file was written would find the old
    // one.
    std::filesystem::remove(folder_.path() / "end.bin");
    r = folder_.run({"--dump", "end.bin", "reelrun", "80.ani", "game.pal"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Not Enough Expanded Memory Page !!!");
    EXPECT_FALSE(folder_.exists("end.bin")) << "ended in text mode";
    EXPECT_EQ(r.err.find(kPagesLeft), std::string::npos) << r.err;
}

TEST_F(Reelrun, FailuresBeforeTheModeIsSetEndInTextModeWithEveryPageBack)
{
    // The frame sizes sit at the edge of a 640 x 480 screen: from (130, 130), 510 columns and 350
    // rows remain. The wide and tall files exceed one limit by a single pixel, and the two that
    // fit reach it exactly.
    folder_.write("none.ani", {0, 0});
    folder_.write("wide.ani", solid_frames(1, 511, 2));
    folder_.write("tall.ani", solid_frames(1, 2, 351));
    folder_.write("wide_fits.ani", solid_frames(1, 510, 32));
    folder_.write("tall_fits.ani", solid_frames(1, 46, 350));
    // Count 2, then a complete 2 x 2 frame in bytes 2 to 9, then only the width of frame 1. The
    // data stops at 12 bytes, where the height should begin.
    folder_.write("short.ani", Bytes {2, 0, 2, 0, 2, 0, 1, 1, 1, 1, 2, 0});
    // Nineteen pages is one short of the twenty the program asks for, so it fails even with an
    // animation that plays elsewhere.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--ems-pages", "none", "reelrun", "walk.ani", "game.pal"},
            "Cannot Find Expanded Memory Manager !!!"},
        {{"--ems-pages", "19", "reelrun", "walk.ani", "game.pal"},
            "Not Enough Expanded Memory !!!"},
        {{"reelrun", "missing.ani", "game.pal"}, "Can't Open Ani File"},
        {{"reelrun", "none.ani", "game.pal"},
            "none.ani: holds 0 frames; there is no frame to show"},
        {{"reelrun", "wide.ani", "game.pal"},
            "wide.ani: its frames are 511 x 2; at (130, 130) at most 510 x 350 fit on the screen"},
        {{"reelrun", "tall.ani", "game.pal"},
            "tall.ani: its frames are 2 x 351; at (130, 130) at most 510 x 350 fit on the screen"},
        {{"reelrun", "short.ani", "game.pal"},
            "short.ani: frame 1: ends at byte 12, before its height"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> full = {"--dump", "d.bin"};
        // The runner's own options, such as --ems-pages, come before the program name, so the
        // case's arguments go after --dump as a block.
        full.insert(full.end(), c.args.begin(), c.args.end());
        const auto r = folder_.run(full);
        EXPECT_EQ(r.status, 1) << c.out;
        EXPECT_EQ(r.out, c.out);
        // A dump is written only when the program ends in graphics mode, so the missing file shows
        // that it was still in text mode.
        EXPECT_FALSE(folder_.exists("d.bin")) << c.out << ": the mode was never set";
        EXPECT_EQ(r.err.find(kPagesLeft), std::string::npos) << r.err;
    }
    // Frames that reach the screen's right and bottom edges play.
    for (const char* fits : {"wide_fits.ani", "tall_fits.ani"}) {
        const auto r = folder_.run({"--dump", "d.bin", "reelrun", fits, "game.pal"}, "tap esc\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(dump_page(folder_.file("d.bin")) == expected(fits, 0)) << fits;
    }
}

TEST_F(Reelrun, MissingPaletteEndsInGraphicsModeWithHandlerAndPagesGivenBack)
{
    // The palette is missed only after the mode is set, so here, unlike the failures above, a dump
    // does exist.
    const auto r
        = folder_.run({"--dump", "d.bin", "reelrun", "walk.ani", "none.pal"}, "tap space\n");
    EXPECT_EQ(r.status, 1);
    // Compared in full, which also rules out a message about pages still allocated.
    EXPECT_EQ(r.err, "Cannot Found Palette File\n");
    // Apart from the message the page must be blank: none of the player's labels may have been
    // drawn yet.
    Bytes page(kPageBytes, 0);
    draw_console_text(page, 1, 1, "Cannot Found Palette File");
    EXPECT_TRUE(dump_page(folder_.file("d.bin")) == page);
}

TEST_F(Reelrun, UsageTouchesNeitherTheDisplayNorExpandedMemory)
{
    const std::string usage = "REELRUN - animation player\n\n"
                              "Copyright (C) the celkit authors\n"
                              "Written by the celkit authors for the celkit picture toolchain"
                              "\n\nUsage:reelrun <anifile> <palfile>";
    // Exactly two arguments are needed, so one too few and one too many must both give the usage
    // text.
    for (const std::vector<std::string>& args :
        {std::vector<std::string> {"walk.ani"}, {"walk.ani", "game.pal", "more"}}) {
        // Without a manager at all: the usage text still comes first.
        std::vector<std::string> full = {"--dump", "d.bin", "--ems-pages", "none", "reelrun"};
        full.insert(full.end(), args.begin(), args.end());
        const auto r = folder_.run(full);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, usage);
        // No dump means that the graphics mode was never entered.
        EXPECT_FALSE(folder_.exists("d.bin"));
    }
}

} // namespace
} // namespace celkit::test
