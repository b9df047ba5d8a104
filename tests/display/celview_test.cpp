// celview end to end under the headless runner: the layout with a sprite
// converted from the sample art, transparency, the empty sprite, a long
// name, the usage text and the two failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/display/hueview_screen.h"
#include "tests/display/viewer_screen.h"

namespace celkit::test {
namespace {

class Celview : public ::testing::Test {
protected:
    // The page celview must show for sprite file `spr` and palette `pal`.
    Bytes expected(const std::string& spr, const std::string& pal) const
    {
        Bytes page(kPageBytes, 0);
        const Picture p = sprite_picture(folder_.file(spr));
        put_sprite(page, 100, 100, p.w, p.h, p.pixels.data());
        draw_text(page, 0, 0, "Name:", 255);
        draw_text(page, 40, 0, spr, 255);
        draw_text(page, 140, 0, "Palette:", 255);
        draw_text(page, 204, 0, pal, 255);
        return page;
    }
    ViewerFolder folder_;
};

TEST_F(Celview, ShowsTheSpriteAndBothNamesUntilAKey)
{
    const auto r = folder_.run(
        {"--dump", "d.bin", "celview", "walk0.spr", "game.pal"}, "dump waiting.bin\ntap space\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const Bytes dump = folder_.file("d.bin");
    EXPECT_TRUE(dump_page(dump) == expected("walk0.spr", "game.pal"));
    EXPECT_EQ(dump_table(dump), expected_table(folder_.file("game.pal")));
    EXPECT_EQ(folder_.file("waiting.bin"), dump) << "drawn before it waits for the key";
    // The figure has pixels of 0 (its background) and others: the expected
    // page leaves the 0s to the screen the mode set left (colour 0).  The
    // put's transparency over other colours is tested with the objects.
    const Picture p = sprite_picture(folder_.file("walk0.spr"));
    const auto zeros = std::count(p.pixels.begin(), p.pixels.end(), 0);
    EXPECT_GT(zeros, 0);
    EXPECT_LT(zeros, static_cast<long>(p.pixels.size()));
}

TEST_F(Celview, EmptySpriteAndLongNames)
{
    // A 0 x 0 sprite: only the texts.  A name past 12 characters runs under
    // "Palette:", which is drawn over it.
    for (const std::string name : {"empty.spr", "a_long_sprite_name.spr"}) {
        folder_.write(name, name == "empty.spr" ? Bytes {0, 0, 0, 0} : folder_.file("walk0.spr"));
        const auto r = folder_.run({"--dump", "d.bin", "celview", name, "game.pal"}, "tap enter\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(dump_page(folder_.file("d.bin")) == expected(name, "game.pal")) << name;
    }
}

TEST_F(Celview, UsageTextForAnyOtherArgumentCount)
{
    const std::string usage = "\nCELVIEW - sprite viewer\n\n"
                              "Copyright (C) the celkit authors\n"
                              "Written by the celkit authors for the celkit picture toolchain"
                              "\n\nUsage:celview <sprfile> <palfile>";
    for (const std::vector<std::string>& args :
        {std::vector<std::string> {}, {"walk0.spr"}, {"walk0.spr", "game.pal", "more"}}) {
        std::vector<std::string> full = {"--dump", "d.bin", "celview"};
        full.insert(full.end(), args.begin(), args.end());
        const auto r = folder_.run(full);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, usage);
        EXPECT_FALSE(folder_.exists("d.bin")) << "the display mode was never set";
    }
}

TEST_F(Celview, MissingFilesEndInGraphicsModeWithTheMessage)
{
    const struct {
        const char* spr;
        const char* pal;
        const char* message;
    } cases[] = {
        {"none.spr", "game.pal", "Can Not Found Sprite File"},
        {"walk0.spr", "none.pal", "Cannot Found Palette File"},
    };
    for (const auto& c : cases) {
        const auto r = folder_.run({"--dump", "d.bin", "celview", c.spr, c.pal}, "tap space\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(c.message) + "\n");
        // Nothing drawn yet but the message, on the graphics screen.
        Bytes page(kPageBytes, 0);
        draw_console_text(page, 1, 1, c.message);
        EXPECT_TRUE(dump_page(folder_.file("d.bin")) == page) << c.message;
    }
}

} // namespace
} // namespace celkit::test
