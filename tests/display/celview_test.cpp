// celview end to end under the headless runner: the layout with a sprite
// converted from the sample art, transparency, the empty sprite, a long
// name, the usage text and the two failures.
#include <gtest/gtest.h>

#include "tests/display/hueview_screen.h"
#include "tests/display/viewer_screen.h"

namespace displaytest {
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
    // The figure's background is colour 0, transparent: the screen stays 0
    // around it, while its own pixels are drawn.
    const Picture p = sprite_picture(folder_.file("walk0.spr"));
    int transparent = 0;
    for (int i = 0; i < p.w * p.h; ++i) {
        transparent += p.pixels[static_cast<std::size_t>(i)] == 0 ? 1 : 0;
    }
    EXPECT_GT(transparent, 0);
    EXPECT_LT(transparent, p.w * p.h);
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
} // namespace displaytest
