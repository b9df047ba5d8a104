/*
 * Answers a lone --help or --version for a program before its own main routine starts. The entry
 * points call answer_front_door early and end with the status it gives; an empty result sends them
 * on to the program. For help, find_help looks the name up in a constant table, and the entry's
 * text is printed with the shared options and whatever environment_text picks from the converter
 * and graphical lists. The program's name is the key to the table and to both lists, so its
 * spelling must agree in all of them.
 */
#include "tools/front_door.h"

#include <cstdio>
#include <span>
#include <string>

#include "svga/extsvga_error.h"

namespace celkit {
namespace {

// Printed for every program, between its own text and the environment part. This part and the
// environment parts open with a newline and end in one, which keeps a blank line between the
// blocks; a new part should do the same.
constexpr const char* kOptions = "\n"
                                 "  --help     show this help and end\n"
                                 "  --version  show the version and end\n";

// The converters' environment, told after their options.
constexpr const char* kConverterEnvironment
    = "\n"
      "  CELKIT_QUIET=1  no banner or progress: the name of each file written,\n"
      "                  one a line; errors and warnings on standard error\n";
// Names that get the converters' environment text. celinfo is in neither this list nor the
// graphical one, so its help has no environment part. A new converter needs its name here as well
// as an entry in kHelp.
constexpr std::string_view kConverters[]
    = {"cutcel", "cutreel", "celreel", "huegrab", "celpng", "pngcel"};

// The window's own keys and environment, told after the graphical
// programs' options, the program's name between the two parts.
constexpr const char* kWindowKeysBeforeName = "\n"
                                              "  Alt+Enter       the whole screen and back\n"
                                              "  Ctrl+F5         saves the screen as ";
// Starts with an underscore and no space because the name is put directly before it: for celview
// the line reads "saves the screen as celview_001.png, _002.png, ...".
constexpr const char* kWindowKeysAfterName
    = "_001.png, _002.png, ...\n"
      "                  in the current folder, never over a file\n"
      "                  (neither key reaches the program)\n"
      "  CELKIT_SCALE=N  opens the window at N times 640 x 480 (1 to 8);\n"
      "                  unset, 2 where the desktop has room, else 1\n";
// Programs whose help tells the window's keys when kWindowKeys is true. No name stands in both
// lists; environment_text returns at its first match, so such a name would get the converters'
// text alone.
constexpr std::string_view kGraphical[] = {"grabcel", "celview", "hueview", "reelrun"};
// Whether the graphical programs run in a window of their own: the page's
// canvas has neither the keys nor the variable (its own button gives the
// whole screen).
#if defined(__EMSCRIPTEN__)
constexpr bool kWindowKeys = false;
#else
constexpr bool kWindowKeys = true;
#endif

// Whether `name` is one of `programs`.
bool is_one_of(std::string_view name, std::span<const std::string_view> programs)
{
    // Whole names are compared, case included, so "cel" matches nothing. The span lets the list of
    // six names and the list of four share this function; an empty list gives false.
    for (const std::string_view program : programs) {
        if (name == program) {
            return true;
        }
    }
    return false;
}

// What `name` reads from its environment and its window, told after its
// options: empty for a program that reads neither.
std::string environment_text(std::string_view name)
{
    // Tested before kWindowKeys, so the converters' text is told in the page's build too.
    if (is_one_of(name, kConverters)) {
        return kConverterEnvironment;
    }
    // A graphical program in the page's build and a name in neither list both end here. The empty
    // string prints as nothing, so the help gets no stray blank line.
    if (!kWindowKeys || !is_one_of(name, kGraphical)) {
        return {};
    }
    // The name becomes a std::string first, since a character pointer and a string_view cannot be
    // joined with +. The result is a new string of the caller's own.
    return kWindowKeysBeforeName + std::string(name) + kWindowKeysAfterName;
}

// One entry per program, whether or not this tree builds it: the help is
// plain text and needs nothing of the program itself.
constexpr ProgramHelp kHelp[] = {
    {"cutcel",
        "Usage: cutcel <pccfile> <sprfile>\n"
        "       cutcel -o <dir> <pccfile>...\n"
        "Converts one 256-colour PCX cutout into a sprite file, or, with -o, each\n"
        "<pccfile> into <dir>/<name>.spr in one run (the name without its extension).\n"
        "\n"
        "Reads   <pccfile>, a PCX cutout (name used as typed).\n"
        "Writes  <sprfile>: width, height (16-bit little-endian), then the pixels\n"
        "        row after row; an existing file is replaced only on success.\n"
        "\n"
        "Exit status: 0 after a conversion; 1 after the usage text or an error\n"
        "(the error names the file and what is wrong; nothing is written).  With\n"
        "-o, a bad file does not stop the others, and the status is 1 if any failed.\n"},
    {"cutreel",
        "Usage: cutreel <prefix> <anifile> <count>\n"
        "Links the cutouts <prefix>0.pcc, <prefix>1.pcc, ... <prefix><count-1>.pcc\n"
        "into one animation file.  Example: cutreel ship1_ ship1.ani 24\n"
        "CELKIT_FRAME_DIGITS=4 reads zero-padded names: <prefix>0000.pcc, ...\n"
        "\n"
        "Reads   the <count> numbered PCX cutouts.\n"
        "Writes  <anifile>: the frame count (16-bit), then one sprite record per\n"
        "        frame; an existing file is replaced only on success.  A count of\n"
        "        0 writes an empty animation; a negative count is refused.\n"
        "\n"
        "Exit status: 0 after linking; 1 after the usage text or an error.\n"},
    {"celreel",
        "Usage: celreel <prefix> <anifile> <count>\n"
        "Links the sprite files <prefix>0.spr, <prefix>1.spr, ... into one\n"
        "animation file.  Example: celreel ship1_ ship.ani 23\n"
        "CELKIT_FRAME_DIGITS=4 reads zero-padded names: <prefix>0000.spr, ...\n"
        "\n"
        "Reads   the <count> numbered sprite files, one at a time.\n"
        "Writes  <anifile>: the frame count (16-bit), then the sprites' records;\n"
        "        an existing file is replaced only once every sprite was read\n"
        "        whole.  A count of 0 writes an empty animation; a negative\n"
        "        count is refused.\n"
        "\n"
        "Exit status: 0 after linking; 1 after the usage text or an error\n"
        "(a missing sprite file: \"Can Not Found Sprite File\").\n"},
    {"huegrab",
        "Usage: huegrab <pcxfile> <palfile>\n"
        "       huegrab -o <dir> <pcxfile>...\n"
        "Writes the 256-colour palette of a PCX picture or cutout as a palette\n"
        "file, each value divided by four (0-63); with -o, each <pcxfile>'s as\n"
        "<dir>/<name>.pal in one run.\n"
        "\n"
        "Reads   <pcxfile>: only its last 768 bytes are used.\n"
        "Writes  <palfile>: 768 bytes, red, green, blue of entries 0 to 255; an\n"
        "        existing file is replaced only on success.\n"
        "\n"
        "Exit status: always 1, after the palette is written as after the usage\n"
        "text or an error, as the original tool did.  With -o: 0 when every\n"
        "palette was written, 1 if any was not.  pngcel palette <pcxfile>\n"
        "<palfile> writes the same palette file with 0 on success.\n"},
    {"celpng",
        "Usage: celpng sprite <sprfile> <palfile> <pngfile>\n"
        "       celpng sheet <anifile> <palfile> <pngfile> [<columns>]\n"
        "       celpng gif <anifile> <palfile> <giffile> <delay_ms>\n"
        "       celpng swatch <palfile> <pngfile> [<swatch_pixels>]\n"
        "       celpng jasc <palfile> <jascfile>\n"
        "       celpng gpl <palfile> <gplfile>\n"
        "Shows celkit's files anywhere: a sprite as an indexed PNG, an animation\n"
        "as a sheet PNG (one row, or rows of <columns>) or an animated GIF, a\n"
        "palette as 16 x 16 swatches or as a JASC or GIMP palette.  Indices pass\n"
        "unchanged, index 0 is transparent, the colours are those the window\n"
        "shows.\n"
        "\n"
        "Reads   <sprfile>, <anifile>, <palfile> (768 bytes), each checked whole;\n"
        "        a palette that looks like another kind of file, and an\n"
        "        animation given as a sprite, are warned of on standard error.\n"
        "Writes  <pngfile>, <giffile>, <jascfile> or <gplfile>; an existing file\n"
        "        is replaced only on success.\n"
        "A file given as - is standard input or output (the console text then\n"
        "goes to standard error): celpng sprite - game.pal - < a.spr > a.png\n"
        "\n"
        "Exit status: 0 after a picture is written; 1 after the usage text or an\n"
        "error (the error names the file and what is wrong; nothing is written).\n"},
    {"pngcel",
        "Usage: pngcel sprite <pngfile> <sprfile>\n"
        "       pngcel reel <prefix> <anifile>\n"
        "       pngcel sheet <pngfile> <anifile> <frame_width> <frame_height> [<count>]\n"
        "       pngcel palette <palettefile> <palfile>\n"
        "       pngcel --zero=transparent|--zero=K <job> ...\n"
        "       pngcel --quantise [--palette=<palfile>] [--dither=on|off]\n"
        "              [--write-palette=<palfile>] <job> ...\n"
        "Takes indexed PNGs (1, 2, 4 or 8 bits) from today's editors: one as a\n"
        "sprite, the numbered <prefix>01.png, <prefix>02.png, ... or one sheet as\n"
        "an animation.  Takes the palette of a PNG, a PCX, a JASC (.pal) or GIMP\n"
        "(.gpl) palette or an Adobe colour table (.act, 768 or 772 bytes), told\n"
        "by its content, as a palette file (as huegrab writes one).  Indices\n"
        "pass unchanged; nothing is reduced to a palette without --quantise.\n"
        "Index 0 is transparent in a sprite: --zero=transparent swaps the PNG's\n"
        "transparent entry (tRNS alpha 0) with index 0, --zero=K index K, in the\n"
        "pixels and the palette alike, every other index kept.\n"
        "\n"
        "--quantise takes every PNG by its colours (truecolour and greyscale\n"
        "too) and reduces it with libimagequant to a new palette of at most 255\n"
        "colours, shared by every frame of a reel or sheet, or onto the palette\n"
        "file of --palette=<palfile>.  Pixels of alpha 0 become index 0, every\n"
        "other pixel an index from 1 to 255.  --dither=off takes the nearest\n"
        "colour alone (on by default); --write-palette=<palfile> writes the new\n"
        "palette as a palette file (- for standard output); with the palette\n"
        "job --quantise writes the new palette of a PNG alone.\n"
        "\n"
        "Reads   the PNGs, each checked whole: truecolour and greyscale pictures\n"
        "        (without --quantise), palettes of more than 256 entries, more than\n"
        "        65535 pixels a picture and frames of different sizes are refused;\n"
        "        a used index 0 that is not transparent in the PNG (another index\n"
        "        is, or none is and index 0 is not black) is warned of on standard\n"
        "        error.\n"
        "Writes  <sprfile>, <anifile> or <palfile>; an existing file is replaced\n"
        "        only on success.\n"
        "A file given as - is standard input or output (the console text then\n"
        "goes to standard error): pngcel sprite - a.spr < a.png\n"
        "\n"
        "Exit status: 0 after a file is written; 1 after the usage text or an\n"
        "error (the error names the file and what is wrong; nothing is written).\n"},
    {"celinfo",
        "Usage: celinfo [-v] <file>...\n"
        "Tells what each file is (palette file, JASC or GIMP palette, sprite,\n"
        "animation, PCX picture or cutout, PNG), its sizes, frame count and frame\n"
        "sizes and the colours it uses, one line a file; with -v (or --long)\n"
        "more lines: each frame, the PCX header, the PNG's palette.  Every\n"
        "warning the programs give for a file goes to standard error.\n"
        "\n"
        "Reads   each <file> with the programs' own readers; a PNG, a PCX and a\n"
        "        JASC or GIMP palette are known by their signature, the others by\n"
        "        their extension (.pal, .act, .gpl, .spr, .ani) or a length that\n"
        "        fits their layout.  A <file> given as - is standard input (once\n"
        "        at most).  A truecolour or greyscale PNG is described, with\n"
        "        pngcel's refusal of it as a warning.  Writes nothing.\n"
        "\n"
        "Exit status: 0 when every file was read; 1 after the usage text, or when\n"
        "any file cannot be read as what it is (each such file is named with what\n"
        "is wrong; the others are still reported).\n"},
    {"grabcel",
        "Usage: grabcel <pcxfile>\n"
        "Shows a 640 x 480 PCX picture; move and size a box over it with the\n"
        "keys and save what it covers as a sprite file.\n"
        "Keys: arrows move by 5, right Shift + arrow by 1; left Shift + arrow\n"
        "sizes by 1, Ctrl + arrow by 5; Enter saves; Esc ends.\n"
        "\n"
        "Reads   <pcxfile>, a 640 x 480 256-colour PCX picture.\n"
        "Writes  <name>.spr, the name typed in the save dialogue.\n"
        "\n"
        "Exit status: 0 after Esc; 1 after the usage text or when the picture\n"
        "cannot be opened.\n"},
    {"celview",
        "Usage: celview <sprfile> <palfile>\n"
        "Shows a sprite file at (100, 100) with the colours of a palette file,\n"
        "labelled with both names; any key ends.\n"
        "\n"
        "Reads   <sprfile> and <palfile> (768 bytes).  Writes nothing.  An\n"
        "        animation given as <sprfile>, or a JASC, GIMP, PNG, PCX or 8-bit\n"
        "        palette as <palfile>, is read all the same, with a warning.\n"
        "\n"
        "Exit status: 0 after a key; 1 after the usage text, or when a file\n"
        "cannot be read (\"Can Not Found Sprite File\",\n"
        "\"Cannot Found Palette File\").\n"},
    {"hueview",
        "Usage: hueview <palfile>\n"
        "Shows the 256 colours of a palette file as a 16 x 16 grid of numbered\n"
        "boxes; any key ends.\n"
        "\n"
        "Reads   <palfile> (768 bytes).  Writes nothing.  A JASC, GIMP, PNG,\n"
        "        PCX or 8-bit palette is read all the same, with a warning.\n"
        "\n"
        "Exit status: 0 after a key; 1 after the usage text, or when the palette\n"
        "cannot be read (\"Cannot Found Palette File\").\n"},
    {"reelrun",
        "Usage: reelrun <anifile> <palfile>\n"
        "Steps through an animation frame by frame at (130, 130), the frames held\n"
        "in expanded memory (20 pages).  Space shows the next frame; Esc ends.\n"
        "\n"
        "Reads   <anifile> and <palfile> (768 bytes).  Writes nothing.\n"
        "\n"
        "Exit status: 0 after Esc; 1 after the usage text, or when expanded\n"
        "memory is short or a file cannot be read.\n"},
};

} // namespace

// Gives the entry whose name matches exactly, or nullptr when there is none, so a caller must
// check before using it. The pointer leads into the constant table, which lasts for the whole run:
// there is nothing to free.
const ProgramHelp* find_help(std::string_view name)
{
    // The loop variable must stay a reference, because its address is returned; the address of a
    // copy would dangle. The search runs in table order, so of two entries with one name the
    // second would never be found.
    for (const ProgramHelp& h : kHelp) {
        if (name == h.name) {
            return &h;
        }
    }
    return nullptr;
}

// celkit-run prints this in its own --version line too, so the text must hold the version alone,
// without a program's name.
const char* version()
{
    return CELKIT_VERSION;
}

// Returns the exit status once the request is answered, or an empty optional when the program
// should run. The status is 0, so callers must test whether the optional holds a value, not
// whether that value is nonzero. argc counts the program's name, as in main: "celkit-run cutcel
// --help" builds the list "cutcel", "--help", nullptr and passes 3 - 1 = 2. The entry points call
// this before they set up a window, a host or expanded memory, so help needs none of them.
std::optional<int> answer_front_door(const char* name, int argc, char** argv)
{
    // Done before the first return, so the name is also set for a program that goes on to run.
    set_program_name(name);
    // Only a single argument after the name is looked at. "cutcel --help x" has argc 3 and goes to
    // the program unchanged, as does a bare "cutcel" with argc 1. Past this check argv[1] is sure
    // to exist.
    if (argc != 2) {
        return std::nullopt;
    }
    const std::string_view arg = argv[1];
    // Answered before the table is searched, so a program without a help entry can still tell its
    // version.
    if (arg == "--version") {
        std::printf("%s (celkit) %s\n", name, version());
        return 0;
    }
    // Any other lone argument belongs to the program, such as the palette file in "hueview
    // game.pal". The match is exact: -h is passed on too, though celkit-run takes it among its own
    // options.
    if (arg != "--help") {
        return std::nullopt;
    }
    const ProgramHelp* help = find_help(name);
    // A name without an entry still counts as answered. An empty optional here would start the
    // program with --help as an ordinary argument.
    if (help == nullptr) {
        std::printf("%s (celkit) %s: no help for this program\n", name, version());
        return 0;
    }
    // The texts are passed as %s arguments, not as the format, so a percent sign in them would
    // print as it stands. The string from environment_text is a temporary that lives to the end of
    // this statement, which keeps its c_str() valid during the call; a pointer stored beforehand
    // would dangle.
    std::printf("%s%s%s\nSee %s(1) for the whole manual.\n", help->text, kOptions,
        environment_text(name).c_str(), name);
    return 0;
}

} // namespace celkit
