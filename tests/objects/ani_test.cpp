// Ani and Turn: the page layout of Load_Ems checked byte for byte in the
// emulated pages, drawing from expanded memory against the fast put from a
// plain buffer, stepping, and the refusals of the loaders.
#include <cstring>

#include "common/ems.h"
#include "common/ems2.h"
#include "common/pixcore.h"
#include "common/subgame.h"
#include "platform/emm.h"
#include "platform/svgakit.h"
#include "svga/fast.h"
#include "tests/objects/objects_fixture.h"

namespace celkit::test {
namespace {

// Fixture for animations loaded from files that the test itself generates. SetUp has already
// installed a manager of 20 pages, but a test must call SetEms before it loads into expanded
// memory.
class AniObject : public ObjectsTest {
protected:
    // Each call writes the same a.ani, so a path returned earlier then names the new contents;
    // load one animation before making the next.
    std::string ani(std::int16_t count, std::int16_t w, std::int16_t h)
    {
        return file("a.ani", ani_file(count, w, h));
    }
    // As a fixture member this is destroyed only after TearDown has called CloseEms, whereas an
    // Ani local to a test body goes before it.
    Ani ani_;
};

// The second argument is the last value reached, not a count: 2 of 3 steps to 3, and only 3 itself
// goes back to 0. With 0 the value stays at 0.
TEST(Turn, StepsAndWraps)
{
    const struct {
        std::int16_t t, size, after;
    } cases[] = {{3, 3, 0}, {0, 3, 1}, {0, 0, 0}, {2, 3, 3}};
    for (const auto& c : cases) {
        std::int16_t t = c.t;
        Turn(t, c.size);
        EXPECT_EQ(t, c.after) << c.t << " of " << c.size;
    }
}

// Checks the layout against independent arithmetic: frame f belongs in page f / frames_per_page at
// (f % frames_per_page) * w * h. Frame 5 of 64 x 64, four to a page, gives page 1, offset 4096. A
// layout may end in a page holding no frame, whose Start_Frame entry is then the frame count, like
// the 8 in {0, 4, 8}.
TEST_F(AniObject, FramesLieWhollyInPagesWhereTheLayoutSays)
{
    struct Case {
        std::int16_t count, w, h;
        std::int16_t pages;
        std::vector<std::int16_t> start_frame; // empty: none
        int frames_per_page;
    };
    const Case cases[] = {
        {4, 32, 32, 1, {}, 16}, // T = 4096: offsets 0, 1024, 2048, 3072
        {2, 8191, 1, 1, {}, 2}, // T = 16382: one page
        {1, 127, 129, 2, {0, 1}, 1}, // T = 16383: two pages, the frame in the first
        {8, 64, 64, 3, {0, 4, 8}, 4}, // frame 5 at offset 4096 of the second page
        {5, 100, 100, 5, {0, 1, 2, 3, 4}, 1}, // 100 x 100 does not divide 16384
        {79, 64, 64, 20, {}, 4}, // the 20 pages of the player, all taken
        {3, 128, 128, 4, {0, 1, 2, 3}, 1}, // a frame of a whole page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " frames of " + std::to_string(c.w) + " x "
            + std::to_string(c.h));
        install(20);
        SetEms(20);
        ani_.Load_Ems(ani(c.count, c.w, c.h).c_str());
        ASSERT_EQ(ani_.frames, c.count);
        ASSERT_EQ(ani_.EmsPages, c.pages);
        // SetEms reserves the whole block up front, so the manager's total stays 20 however few
        // pages the animation takes.
        EXPECT_EQ(pc::ems_allocated_pages(), 20);
        // An empty list demands a null Start_Frame only for a one-page layout. The 79-frame case
        // has 20 pages and an empty list, so its array is not compared.
        if (c.start_frame.empty() && c.pages == 1) {
            EXPECT_EQ(ani_.Start_Frame, nullptr);
        } else if (!c.start_frame.empty()) {
            ASSERT_NE(ani_.Start_Frame, nullptr);
            EXPECT_EQ(std::vector<std::int16_t>(ani_.Start_Frame, ani_.Start_Frame + c.pages),
                c.start_frame);
        }
        const std::size_t bytes = static_cast<std::size_t>(c.w) * c.h;
        for (std::int16_t f = 0; f < c.count; ++f) {
            const Ani::EmsPlace place = ani_.Ems_Place(f);
            EXPECT_EQ(place.page, f / c.frames_per_page);
            EXPECT_EQ(place.offset, (f % c.frames_per_page) * bytes);
            // Also bounds the slice taken below, which is why it stops the test instead of only
            // recording a failure.
            ASSERT_LE(place.offset + bytes, 16384u) << "frame " << f << " crosses its page's end";
            // place.page counts within the animation; Allocated_Pages turns it into the logical
            // page number that the manager knows.
            const Bytes page = pc::ems_page_bytes(EMM_handle, ani_.Allocated_Pages[place.page]);
            ASSERT_EQ(Bytes(page.begin() + place.offset, page.begin() + place.offset + bytes),
                frame_pixels(c.w, c.h, f))
                << "frame " << f;
        }
        ani_.Clear();
        CloseEms();
    }
}

TEST_F(AniObject, PutEmsDrawsEachFrameAsTheFastPutOfAPlainBuffer)
{
    // The first shape puts four frames in a page, so most of them start at a nonzero offset; the
    // second gives each frame a page of its own.
    for (const auto [count, w, h] : {std::array<std::int16_t, 3> {8, 64, 64}, {5, 100, 100}}) {
        install(20);
        SetEms(20);
        ani_.Load_Ems(ani(count, w, h).c_str());
        for (std::int16_t f = 0; f < count; ++f) {
            const Bytes pixels = frame_pixels(w, h, f);
            fill_pattern();
            // Both puts start from the same background, so pixels that a put leaves alone are
            // compared too. At 640 bytes a row, the 100 x 100 frames cover rows 130 to 229 and
            // pass the 131072-byte bank end between rows 204 and 205.
            PutSprite_Fast(130, 130, w, h, pixels.data());
            const Bytes plain(pc::video_memory(), pc::video_memory() + 640 * 480);
            fill_pattern();
            ani_.Put_Ems(130, 130, f);
            EXPECT_TRUE(Bytes(pc::video_memory(), pc::video_memory() + 640 * 480) == plain)
                << "frame " << f << " of " << w << " x " << h;
        }
        EXPECT_EQ(ani_.current_frames, 0) << "Put_Ems(ff) does not step";
        ani_.Clear();
        CloseEms();
    }
}

// A put without a frame number steps first and draws afterwards, so the first of five frames shown
// is 1, and frame 0 appears on the fifth put.
TEST_F(AniObject, SteppingDrawsTheNextFrameAndWraps)
{
    SetEms(20);
    const std::string name = ani(5, 4, 4);
    Ani in_pages;
    in_pages.Load_Ems(name.c_str());
    ani_.Load(name.c_str());
    ani_.Move(10, 20);
    in_pages.Move(10, 20);
    for (const int expected : {1, 2, 3, 4, 0, 1}) {
        ani_.Put();
        EXPECT_EQ(ani_.current_frames, expected);
        // The top left pixel is enough to tell the frames apart: pattern gives 1, 38, 75, 112 and
        // 149 there for frames 0 to 4, never 0.
        EXPECT_EQ(at(10, 20), pattern(expected, 0, 0));
        in_pages.Put_Ems();
        EXPECT_EQ(in_pages.current_frames, expected);
        EXPECT_EQ(at(10, 20), pattern(expected, 0, 0));
    }
    // One frame: the stepping stays on it.
    Ani one;
    one.Load(file("one.ani", ani_file(1, 2, 2)).c_str());
    one.Put();
    one.Put();
    EXPECT_EQ(one.current_frames, 0);
}

// Goes through the changes of storage on one object: plain to plain, plain to pages, pages to
// pages, and back to plain. Start_Frame must return to null when three pages give way to one, and
// EmsPages to 0 after a plain load. The second Clear finds nothing left to release.
TEST_F(AniObject, LoadingAgainAndClearingReleaseEverythingOnce)
{
    // Run under the leak checker.
    SetEms(20);
    ani_.Load(ani(3, 5, 5).c_str());
    ani_.Put();
    ani_.Load(ani(2, 6, 6).c_str());
    EXPECT_EQ(ani_.frames, 2);
    EXPECT_EQ(ani_.current_frames, 0) << "a new animation is stepped from 0";
    ani_.Load_Ems(ani(8, 64, 64).c_str());
    ani_.Load_Ems(ani(2, 6, 6).c_str());
    EXPECT_EQ(ani_.Start_Frame, nullptr);
    ani_.Load(ani(2, 6, 6).c_str());
    EXPECT_EQ(ani_.EmsPages, 0);
    ani_.Clear();
    ani_.Clear();
    EXPECT_EQ(ani_.Sprites, nullptr);
    EXPECT_EQ(ani_.frames, 0);
}

TEST_F(AniObject, LoadersRefuseWhatTheyCannotHold)
{
    SetEms(20);
    Bytes mixed = ani_file(2, 8, 8);
    const Bytes other = sprite_record(4, 4);
    // A record of 8 x 8 is 4 + 64 = 68 bytes, so the 4 x 4 record lands ahead of the last one and
    // becomes frame 1. The count is raised to 3 to match.
    mixed.insert(mixed.end() - 68, other.begin(), other.end());
    mixed[0] = 3;
    Bytes frame1_short = ani_file(2, 8, 8);
    frame1_short.resize(frame1_short.size() - 10);
    Bytes negative = ani_file(1, 8, 8);
    negative[3] = 0xFF; // width -248
    const struct {
        Bytes bytes;
        bool ems;
        const char* message;
    } cases[] = {
        {ani_file(2, 200, 100), true, "a.ani: frame 0: 200 x 100 is 20000 pixels, more than 16384"},
        {mixed, true,
            "a.ani: frame 1: is 4 x 4, not the 8 x 8 of frame 0 \\(frames in expanded memory must "
            "all have one size\\)"},
        {frame1_short, true,
            "a.ani: frame 1: shorter than its header promises: 10 of its 8 x 8 = 64 pixel bytes "
            "missing"},
        {frame1_short, false,
            "a.ani: frame 1: shorter than its header promises: 10 of its 8 x 8 = 64 pixel bytes "
            "missing"},
        {Bytes {3, 0, 8, 0}, false, "a.ani: frame 0: ends at byte 4, before its height"},
        {Bytes {3}, true, "a.ani: ends at byte 1, before its frame count"},
        {negative, false, "a.ani: frame 0: sizes -248 x 8: a size is negative"},
        {negative, true, "a.ani: frame 0: sizes -248 x 8: a size is negative"},
        {ani_file(80, 64, 64), true, "^Not Enough Expanded Memory Page !!!\n$"},
    };
    // The pages are reserved before the loop, so Load_Ems gets as far as the file's contents. The
    // 80 frames of 64 x 64 are one more than the 79 that fill all 20 pages in the layout test.
    for (const auto& c : cases) {
        const std::string name = file("a.ani", c.bytes);
        if (c.ems) {
            EXPECT_ENDS_WITH_MESSAGE(ani_.Load_Ems(name.c_str()), c.message);
        } else {
            EXPECT_ENDS_WITH_MESSAGE(ani_.Load(name.c_str()), c.message);
        }
    }
    const std::string missing = (dir_ / "none.ani").string();
    EXPECT_ENDS_WITH_MESSAGE(ani_.Load(missing.c_str()), "^Ani File Not Found\n$");
    EXPECT_ENDS_WITH_MESSAGE(ani_.Load_Ems(missing.c_str()), "^Can't Open Ani File\n$");
}

} // namespace
} // namespace celkit::test
