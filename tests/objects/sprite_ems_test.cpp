// Sprite: loading into expanded memory, every way of drawing, and loading
// again into a sprite that holds a picture.
#include <cstring>

#include "common/ems.h"
#include "common/ems2.h"
#include "common/pixcore.h"
#include "platform/emm.h"
#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"
#include "svga/extsvga_effects.h"
#include "svga/fast.h"
#include "svga/slide.h"
#include "tests/objects/objects_fixture.h"

namespace celkit::test {
namespace {

// Checks Sprite by comparing the screen it draws with the one the library's put functions draw
// from the same pixels in a plain buffer. Sprite files are written from a numbered frame pattern,
// then loaded into conventional memory with Load or into an expanded-memory page with Load_Ems.
// Tests that use expanded memory call SetEms first, so the number of free pages is known. Loads
// that must fail end the program, so they run in a child process and leave the test's own sprite
// and pages as they were.
class SpriteObject : public ObjectsTest {
protected:
    // Page 0 of the screen as it is now.
    static Bytes screen() { return Bytes(pc::video_memory(), pc::video_memory() + 640 * 480); }
    static void clear_screen() { std::memset(pc::video_memory(), 0, pc::kVideoBytes); }
    // The screen after `draw` on the pattern of ScreenTest.
    static Bytes drawn(const std::function<void()>& draw)
    {
        // Both sides of a comparison start from this same background, so two calls differ only by
        // what their draw does, and a transparent pixel shows the pattern instead of black.
        clear_screen();
        fill_pattern();
        draw();
        return screen();
    }
    Sprite sprite_;
};

// 127 x 129 = 16383 is one byte less than a page of 16384, so the last byte, still 0, shows that
// the load wrote nothing past the picture.
TEST_F(SpriteObject, LoadEmsPutsTheFileInTheNextPageByteForByte)
{
    SetEms(20);
    sprite_.Load_Ems(file("a.spr", sprite_record(127, 129, 1)).c_str()); // 16383 bytes
    ASSERT_EQ(sprite_.EmsPages, 1);
    EXPECT_EQ(sprite_.Allocated_Page[0], 0) << "the first page after SetEms";
    EXPECT_EQ(sprite_.buff, nullptr);
    EXPECT_EQ(sprite_.xsize, 127);
    EXPECT_EQ(sprite_.ysize, 129);
    const Bytes page = pc::ems_page_bytes(EMM_handle, 0);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 16383), frame_pixels(127, 129, 1));
    EXPECT_EQ(page[16383], 0);

    Sprite second;
    second.Load_Ems(file("b.spr", sprite_record(30, 20, 2)).c_str());
    EXPECT_EQ(second.Allocated_Page[0], 1);
    // Each draws its own picture from its own page, as the fast put of the
    // same pixels from a plain buffer does.
    sprite_.Move(3, 200);
    second.Move(500, 400);
    // Drawing second, sprite_, then second again makes each put follow one that used the other
    // page, so a put that relied on the page left mapped would show the wrong picture.
    for (Sprite* s : {&second, &sprite_, &second}) {
        const Bytes pixels = frame_pixels(s->xsize, s->ysize, s == &sprite_ ? 1 : 2);
        const Bytes plain
            = drawn([&] { PutSprite_Fast(s->x, s->y, s->xsize, s->ysize, pixels.data()); });
        EXPECT_TRUE(drawn([&] { s->Put_Fast_Ems(); }) == plain);
        const Bytes slide
            = drawn([&] { PutSprite_Slide_Fast(s->x, s->y, s->xsize, s->ysize, pixels.data()); });
        EXPECT_TRUE(drawn([&] { s->Put_Slide_Fast_Ems(); }) == slide);
    }
}

TEST_F(SpriteObject, LoadEmsRefusals)
{
    SetEms(1);
    struct Case {
        Bytes bytes;
        const char* message;
    };
    // The sizes aim at sums that go wrong in 16 bits: 128 x 128 = 16384 is the first square
    // refused, 200 x 200 = 40000 is negative as a signed 16-bit number, and -2 x -3 gives a
    // harmless-looking 6. Messages with ^ and $ must be the child's whole output; those naming the
    // file are left open because its folder comes first.
    const Case cases[] = {
        {sprite_record(128, 128), "^This Sprite is very Large \n$"},
        {sprite_record(200, 200), "^This Sprite is very Large \n$"},
        {sprite_record(300, 300), "^This Sprite is very Large \n$"}, // past 16 bits
        {sprite_record(-2, -3), "s.spr: sizes -2 x -3: a size is negative"},
        {sprite_record(10, 10, 0, 60),
            "s.spr: shorter than its header promises: 40 of its 10 x 10 = 100 pixel bytes missing"},
    };
    for (const Case& c : cases) {
        const std::string name = file("s.spr", c.bytes);
        EXPECT_ENDS_WITH_MESSAGE(sprite_.Load_Ems(name.c_str()), c.message);
    }
    EXPECT_ENDS_WITH_MESSAGE(
        sprite_.Load_Ems((dir_ / "none.spr").c_str()), "^Can Not Found Sprite File\n$");
    // The refused loads above ran in child processes, so the single page is still free here. This
    // load takes it, and the next one finds none.
    const std::string small = file("small.spr", sprite_record(2, 2));
    sprite_.Load_Ems(small.c_str());
    EXPECT_ENDS_WITH_MESSAGE(
        {
            Sprite other;
            other.Load_Ems(small.c_str());
        },
        "^Not Enough Expanded Memory Page !!!\n$");
}

TEST_F(SpriteObject, PutsFromTheBufferDrawAsTheLibraryDoes)
{
    sprite_.Load(file("a.spr", sprite_record(40, 30, 3)).c_str());
    sprite_.Move(100, 100);
    const Bytes pixels = frame_pixels(40, 30, 3);
    // On a black screen the neighbours at 99 can only be 0 if the put stayed inside its rectangle;
    // pattern pixel (0, 0) is never 0, so the corner is sure to show.
    clear_screen();
    sprite_.Put();
    EXPECT_EQ(at(100, 100), pattern(3, 0, 0)) << "the top-left pixel at (100, 100)";
    EXPECT_EQ(at(99, 100), 0);
    EXPECT_EQ(at(100, 99), 0);
    using Draw = void (*)(std::int16_t, std::int16_t, std::int16_t, std::int16_t, const uchar*);
    const std::pair<void (Sprite::*)(), Draw> forms[] = {
        {&Sprite::Put, PutSprite},
        {&Sprite::Put_Slide, PutSprite_Slide},
        {&Sprite::Put_FadeIn, PutSprite_FadeIn},
        {&Sprite::Put_FadeOut, PutSprite_FadeOut},
    };
    for (const auto& [put, library] : forms) {
        const Bytes expected = drawn([&] { library(100, 100, 40, 30, pixels.data()); });
        EXPECT_TRUE(drawn([&] { (sprite_.*put)(); }) == expected);
    }
    // A sprite of conventional memory has no page: the fast put from
    // expanded memory draws nothing.
    SetEms(1);
    const Bytes before = drawn([] {});
    EXPECT_TRUE(drawn([&] { sprite_.Put_Fast_Ems(); }) == before);
}

TEST_F(SpriteObject, EmptyAndZeroSizedSpritesDrawNothing)
{
    SetEms(2);
    const Bytes before = drawn([] {});
    Sprite empty;
    Sprite zero;
    zero.Load(file("z.spr", sprite_record(0, 7)).c_str());
    Sprite zero_ems;
    zero_ems.Load_Ems(file("z.spr", sprite_record(0, 7)).c_str());
    for (Sprite* s : {&empty, &zero, &zero_ems}) {
        s->Move(10, 10);
        EXPECT_TRUE(drawn([&] {
            s->Put();
            s->Put_FadeIn();
            s->Put_Slide();
            s->Put_Fast_Ems();
        }) == before);
    }
    // Clearing a sprite that never held a picture, and clearing it twice, must both be harmless
    // and leave the buffer null.
    empty.Clear();
    empty.Clear();
    EXPECT_EQ(empty.buff, nullptr);
}

TEST_F(SpriteObject, LoadingAgainReleasesWhatTheSpriteHeld)
{
    // Run under the leak checker: nothing of the first loads may be left.
    SetEms(2);
    // The loads go from buffer to page, page to buffer, then buffer to buffer; after each change
    // of memory the fields of the kind left behind must be null or 0.
    sprite_.Load(file("a.spr", sprite_record(4, 4)).c_str());
    sprite_.Load_Ems(file("b.spr", sprite_record(5, 5)).c_str());
    EXPECT_EQ(sprite_.buff, nullptr);
    sprite_.Load(file("c.spr", sprite_record(6, 6)).c_str());
    EXPECT_EQ(sprite_.EmsPages, 0);
    EXPECT_EQ(sprite_.Allocated_Page, nullptr);
    sprite_.Move(1, 1);
    sprite_.Load(file("d.spr", sprite_record(3, 3)).c_str());
    EXPECT_EQ(sprite_.x, 1) << "the position stays";
    EXPECT_EQ(sprite_.xsize, 3);
}

TEST_F(SpriteObject, LoadRefusesAShortFileNamingIt)
{
    // The header promises 4 x 4 = 16 bytes and the file holds 10, hence the 6 missing in the
    // message.
    const std::string name = file("short.spr", sprite_record(4, 4, 0, 10));
    EXPECT_ENDS_WITH_MESSAGE(sprite_.Load(name.c_str()),
        "short.spr: shorter than its header promises: 6 of its 4 x 4 = 16 pixel bytes missing");
}

} // namespace
} // namespace celkit::test
