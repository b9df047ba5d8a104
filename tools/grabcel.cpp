// grabcel: shows a 640 x 480 PCX picture; the user moves and sizes an XOR
// box with the arrow keys and saves the pixels inside it as a sprite file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/result.h"
#include "common/kbc.h"
#include "common/pcx.h"
#include "fileio/outfile.h"
#include "platform/runtime.h"
#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"
#include "svga/extsvga_image.h"
#include "svga/fast.h"
#include "tools/common_console.h"
#include "tools/grabcel.h"

std::int16_t Cursor_X = 0;
std::int16_t Cursor_Y = 0;
std::int16_t Box_Xsize = 50;
std::int16_t Box_Ysize = 50;

namespace {

constexpr std::int16_t kStripRows = 16;
constexpr auto kStripBytes = static_cast<std::size_t>(pc::kScreenWidth * kStripRows);
constexpr int kStrips = pc::kScreenHeight / kStripRows;
static_assert(kStrips == kConsoleRows, "one strip per console text row");
constexpr std::uint8_t kBoxColour = 255;
constexpr std::int32_t kMostSpritePixels = 65535;
constexpr const char* kPressAnyKey = "Press Any Key";

// The answer and the name take what fits on the top text row after their
// prompt; the name field also holds ".spr" and the terminating zero.
constexpr const char* kAnswerPrompt = "Save (y/n)?";
constexpr const char* kNamePrompt = "Filename:";
constexpr std::size_t kAnswerChars = kConsoleColumns - 11;
constexpr std::size_t kNameChars = kConsoleColumns - 9;
constexpr std::size_t kNameFieldBytes = kNameChars + 4 + 1;
static_assert(kAnswerChars == 69 && kNameChars == 71, "the scanf widths below");

void box_xor()
{
    Box_Xor(Cursor_X, Cursor_Y, Box_Xsize, Box_Ysize, kBoxColour);
}

// The screen under the dialogue, one strip of 16 rows (a console text row)
// after the other.  The dialogue asks in the top strip, but the console may
// write further down: a message longer than the row goes on in the next,
// an Enter on an empty answer moves the typing down a row, and Enter on the
// last row scrolls the whole picture up.  So every strip is kept, and all
// of them go back when the dialogue ends.
class ScreenUnderDialogue {
public:
    ScreenUnderDialogue()
    {
        for (int row = 0; row < kStrips; ++row) {
            GetImage_Fast(0, strip_top(row), pc::kScreenWidth, kStripRows, strip(row));
        }
    }
    ScreenUnderDialogue(const ScreenUnderDialogue&) = delete;
    ScreenUnderDialogue& operator=(const ScreenUnderDialogue&) = delete;

    // Puts every strip back as it was.
    void restore()
    {
        for (int row = 0; row < kStrips; ++row) {
            PutImage_Fast(0, strip_top(row), pc::kScreenWidth, kStripRows, strip(row));
        }
    }

private:
    static std::int16_t strip_top(int row) { return static_cast<std::int16_t>(row * kStripRows); }
    std::uint8_t* strip(int row)
    {
        return bytes_.get() + static_cast<std::size_t>(row) * kStripBytes;
    }

    std::unique_ptr<std::uint8_t[]> bytes_
        = std::make_unique<std::uint8_t[]>(kStripBytes * kStrips);
};

// One arrow test: when `arrow` is set, adds `step` to `value` in 16-bit
// arithmetic and clears the flag.
void step_on(kbc::KeyFlag& arrow, std::int16_t& value, int step)
{
    if (arrow != 0) {
        value = static_cast<std::int16_t>(value + step);
        arrow = 0;
    }
}

// One row of the key table: applies when the modifiers are exactly
// (r_shift, l_shift, ctrl); up/down change `vertical`, left/right
// `horizontal`, by `step`.
struct KeyRow {
    std::uint8_t r_shift;
    std::uint8_t l_shift;
    std::uint8_t ctrl;
    std::int16_t* vertical;
    std::int16_t* horizontal;
    int step;
};

const KeyRow kKeyRows[] = {
    {1, 0, 0, &Cursor_Y, &Cursor_X, 1},
    {0, 0, 0, &Cursor_Y, &Cursor_X, 5},
    {0, 1, 0, &Box_Ysize, &Box_Xsize, 1},
    {0, 0, 1, &Box_Ysize, &Box_Xsize, 5},
};

// The text for the top row: `what`, then "Press Any Key", cut to the row by
// shortening `name` (its end is kept) where it is too long.
std::string top_row_text(
    const std::string& before, const std::string& name, const std::string& after)
{
    const std::size_t fixed = before.size() + after.size() + 1 + std::strlen(kPressAnyKey);
    std::string shown = name;
    if (fixed + shown.size() > kConsoleColumns) {
        const std::size_t room = kConsoleColumns > fixed + 3 ? kConsoleColumns - fixed - 3 : 0;
        shown = "..." + name.substr(name.size() - std::min(room, name.size()));
    }
    return before + shown + after + " " + kPressAnyKey;
}

// Clears the top text row and writes `text` at its start.
void show_top_row(const char* text)
{
    BoxFill_Fast(0, 0, pc::kScreenWidth, kStripRows, 0);
    gotoxy(1, 1);
    rtl::printf("%s", text);
}

// Shows `text` in the cleared top row and waits for one key.
void tell_and_wait(const std::string& text)
{
    show_top_row(text.c_str());
    getch();
}

// Whether the box can be saved; if not, why.
celkit::Result box_refusal()
{
    const std::string size = std::to_string(Box_Xsize) + " x " + std::to_string(Box_Ysize);
    if (Box_Xsize < 0 || Box_Ysize < 0) {
        return celkit::Result::failure("Box " + size + ": a negative size cannot be saved.");
    }
    const std::int32_t pixels = std::int32_t {Box_Xsize} * Box_Ysize;
    if (pixels > kMostSpritePixels) {
        return celkit::Result::failure("Box " + size + " = " + std::to_string(pixels)
            + " pixels: a sprite holds at most 65535.");
    }
    return {};
}

// Writes the sprite file `name`: beside it first, renamed into place when
// complete.  Fails saying why.
celkit::Result save_sprite(const std::string& name, const std::uint8_t* pixels)
{
    OutFile out;
    if (out.open(name) && write_sprite_record(out, Box_Xsize, Box_Ysize, pixels) && out.commit()) {
        return {};
    }
    return celkit::Result::failure(out.error());
}

// Asks for a name and saves the box's pixels under it with ".spr" added.
void ask_and_save(const std::uint8_t* pixels)
{
    show_top_row(kNamePrompt);
    char name[kNameFieldBytes] = {};
    if (rtl::scanf("%71s", name) != 1) {
        return; // the console input ended: nothing is written
    }
    std::strcat(name, ".spr");
    const celkit::Result saved = save_sprite(name, pixels);
    if (!saved.ok()) {
        std::fprintf(stderr, "grabcel: %s: %s\n", name, saved.why().c_str());
        tell_and_wait(top_row_text("Cannot save ", name, ": " + saved.why() + "."));
        return;
    }
    tell_and_wait("Success !! Press Any Key");
}

// The dialogue's console part, with the top rows saved and cleared.
void converse(const std::uint8_t* pixels)
{
    if (const celkit::Result refusal = box_refusal(); !refusal.ok()) {
        tell_and_wait(refusal.why() + " " + kPressAnyKey);
        return;
    }
    show_top_row(kAnswerPrompt);
    char answer[kAnswerChars + 1] = {};
    if (rtl::scanf("%69s", answer) == 1 && (answer[0] == 'y' || answer[0] == 'Y')) {
        ask_and_save(pixels);
    }
}

} // namespace

void grabcel_key_tests()
{
    for (const KeyRow& row : kKeyRows) {
        if (kbc::r_shift == row.r_shift && kbc::l_shift == row.l_shift && kbc::ctrl == row.ctrl) {
            step_on(kbc::up, *row.vertical, -row.step);
            step_on(kbc::down, *row.vertical, row.step);
            step_on(kbc::left, *row.horizontal, -row.step);
            step_on(kbc::right, *row.horizontal, row.step);
        }
    }
}

void grabcel_turn()
{
    box_xor();
    grabcel_key_tests();
    box_xor();
}

void GrabCel()
{
    const bool savable = box_refusal().ok();
    const std::size_t pixels_bytes
        = savable ? static_cast<std::size_t>(std::int32_t {Box_Xsize} * Box_Ysize) : 0;
    const auto pixels = std::make_unique<std::uint8_t[]>(pixels_bytes > 0 ? pixels_bytes : 1);
    box_xor();
    if (savable) {
        GetImage_Fast(Cursor_X, Cursor_Y, Box_Xsize, Box_Ysize, pixels.get());
    }
    kbc::clear_new_int9();
    ScreenUnderDialogue screen;
    converse(pixels.get());
    screen.restore();
    box_xor();
    kbc::set_new_int9();
}

int grabcel_main(int argc, char** argv)
{
    if (argc != 2) {
        print_banner(BannerLayout::lines, "\nSprite File Maker From Pcx File");
        std::printf("\n\nUsage:grabcel <pcxfile>");
        return 1;
    }
    initSuperVGA();
    setSuperVGAMode(kMode640x480x256);
    kbc::set_new_int9();
    LoadPutPcx(argv[1]);
    box_xor();
    for (;;) {
        grabcel_turn();
        if (kbc::enter != 0) {
            GrabCel();
            kbc::enter = 0;
        }
        if (kbc::esc != 0) {
            break;
        }
        kbc::idle_until_key();
    }
    kbc::clear_new_int9();
    restoreMode();
    return 0;
}
