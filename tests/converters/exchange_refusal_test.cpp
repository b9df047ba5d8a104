// celpng and pngcel refusing what they cannot convert: one line on stderr
// naming the file and what is wrong, status 1, and the output as it was.
#include <zlib.h>

#include <functional>

#include "tests/converters/exchange_fixture.h"

namespace celkit::test {
namespace {

// Too short to be a sprite, animation or PNG, so any output written over it shows up as a
// difference.
const Bytes kOldOutput = {'o', 'l', 'd'};

// Runs tables of refusals. A case carries a function that makes its files, not the files
// themselves, because the whole table is built before the first case runs and the folder is
// emptied between cases. The helpers below therefore return functions; these capture `this`, so
// they may only be called while the test object lives.
class ExchangeRefusal : public ExchangeTest {
protected:
    struct Case {
        std::string what; // the case, for the failure messages
        std::function<void()> make; // puts the input files in the folder
        std::string program;
        std::vector<std::string> args; // every output is old.out
        std::string file; // the file the error line names
        std::string phrase; // what the error line says
    };

    // Runs every case in a folder of its own that holds game.pal and an
    // old.out, which must come through unchanged.
    void expect_all_refused(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Cases reuse names such as a.png and walk_1.png, and a reel takes in whatever matches
            // its prefix, so a file left from the last case could change the next one's result.
            for (const std::string& name : dir.names()) {
                std::filesystem::remove_all(dir / name);
            }
            put("game.pal", distinct_palette_file());
            put("old.out", kOldOutput);
            c.make();
            // Taken after make, so the case's own inputs belong to the expected names, and before
            // the run, so an output or temporary file the program leaves does not.
            const std::vector<std::string> before = dir.names();
            expect_refused(run(c.program, c.args), before, c.file, c.phrase);
            // old.out is in the list of names either way; only its bytes tell whether a refused
            // run had already begun to write over it.
            EXPECT_EQ(get("old.out"), kOldOutput);
        }
    }

    // An indexed PNG made by PIL, `width` x `height`.
    std::function<void()> pil_png(const std::string& name, int width, int height)
    {
        // The name and sizes are copied into the function, since it runs long after this call has
        // returned. No CLEAR argument is passed, so the picture has no transparent entry, which
        // the --zero=transparent cases rely on.
        return [=, this] {
            pil({"p", name, std::to_string(width), std::to_string(height), "8", "1"});
        };
    }
    // A blank PNG of PIL mode `mode`.
    std::function<void()> pil_mode(const std::string& name, const std::string& mode)
    {
        return [=, this] { pil({"mode", name, mode, "8", "8"}); };
    }
    // A good 30 x 30 indexed PNG, then `damage` done to its bytes.
    std::function<void()> damaged_png(const std::string& name, std::function<void(Bytes&)> damage)
    {
        // Reads the finished file back, lets `damage` edit or resize the whole of it, and writes
        // it again under the same name. The PNG is the same each time, as the seed is fixed, so a
        // damage function may count on byte offsets.
        return [=, this] {
            pil({"p", name, "30", "30", "8", "1"});
            Bytes png = get(name);
            damage(png);
            put(name, png);
        };
    }
    // The function keeps its own copy of the names and bytes, so a table can pass temporaries.
    std::function<void()> files(std::vector<std::pair<std::string, Bytes>> named)
    {
        return [=, this] {
            for (const auto& [name, bytes] : named) {
                put(name, bytes);
            }
        };
    }
};

// Where the pixel data of a PNG starts: just after "IDAT".
std::size_t idat_data(const Bytes& png)
{
    // Finds the first "IDAT" in the file and steps over its 4 letters. The chunk's length field is
    // the 4 bytes before the letters, so the previous chunk ends 8 bytes before the offset
    // returned.
    const std::string text(png.begin(), png.end());
    return text.find("IDAT") + 4;
}

// Where a chunk goes in a PNG of PIL's: after IHDR (before the pixels), or
// before IEND (after them).
enum class ChunkPlace { after_header, before_end };

// Puts a tEXt chunk into `png` at `place`, its check sum right or with one
// bit changed.
void insert_text_chunk(Bytes& png, ChunkPlace place, bool sum_right)
{
    // IHDR takes 4 bytes of length, 4 of type, 13 of data and 4 of check sum, 25 in all, so the
    // next chunk starts at offset 33. IEND has no data, which leaves the 12 bytes around it.
    constexpr std::size_t kAfterHeader = 8 + 25; // signature, IHDR
    constexpr std::size_t kEndChunk = 12;
    // The type letters are kept together with the data because the check sum covers both, while
    // the length counts the data alone. Here the body is 4 + 7 + 1 + 5 = 17 bytes and the length
    // is 13, small enough for the last of the four length bytes. The zero byte divides keyword
    // from text, as tEXt requires.
    const std::string body = std::string("tEXt") + "Comment" + '\0' + "a cel";
    Bytes chunk = {0, 0, 0, static_cast<std::uint8_t>(body.size() - 4)};
    chunk.insert(chunk.end(), body.begin(), body.end());
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    // Changing the sum and not the text leaves a chunk that is well formed in every other way, so
    // a refusal can only come from the sum.
    crc ^= sum_right ? 0u : 1u;
    // PNG stores its numbers high byte first.
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    }
    const std::size_t at
        = place == ChunkPlace::after_header ? kAfterHeader : png.size() - kEndChunk;
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
}

// Each colour type and some sample sizes are tried, then sizes just past a sprite's limits: 256 x
// 256 is one pixel more than 65535, and 40000 fits the pixel count but not the width. The last
// cases are files that are damaged, of another format, or absent.
TEST_F(ExchangeRefusal, PngsThatAreNotIndexedPicturesOfASprite)
{
    const std::string indexed_only = "not indexed: only palette pictures are read";
    // The damage is aimed by offset. Byte 30 lies in IHDR's check sum, which fills bytes 29 to 32.
    // Nine bytes before the pixel data is the last byte of the chunk ahead of IDAT, the end of
    // PLTE's check sum, as these pictures have no tRNS between them. Five bytes into IDAT is past
    // the two-byte zlib header, in the compressed stream itself. Cutting the file to two thirds
    // keeps the header and palette and loses the end of the pixels, since random indices hardly
    // compress.
    expect_all_refused({
        {"truecolour", pil_mode("a.png", "RGB"), "pngcel", {"sprite", "a.png", "old.out"}, "a.png",
            "a truecolour PNG (colour type 2, 8 bits a sample), " + indexed_only},
        {"truecolour with alpha", pil_mode("a.png", "RGBA"), "pngcel",
            {"sprite", "a.png", "old.out"}, "a.png", "a truecolour with alpha PNG (colour type 6"},
        {"grey", pil_mode("a.png", "L"), "pngcel", {"sprite", "a.png", "old.out"}, "a.png",
            "a greyscale PNG (colour type 0, 8 bits a sample), " + indexed_only},
        {"grey with alpha", pil_mode("a.png", "LA"), "pngcel", {"sprite", "a.png", "old.out"},
            "a.png", "a greyscale with alpha PNG (colour type 4"},
        {"16-bit grey", pil_mode("a.png", "I;16"), "pngcel", {"sprite", "a.png", "old.out"},
            "a.png", "a greyscale PNG (colour type 0, 16 bits a sample)"},
        {"1-bit grey", pil_mode("a.png", "1"), "pngcel", {"sprite", "a.png", "old.out"}, "a.png",
            "a greyscale PNG (colour type 0, 1 bits a sample)"},
        {"truecolour palette", pil_mode("a.png", "RGB"), "pngcel", {"palette", "a.png", "old.out"},
            "a.png", "a truecolour PNG"},
        {"257 colours",
            [this] {
                // The script writes this PNG by hand, with a PLTE of 257 * 3 = 771 bytes, one
                // entry more than an 8-bit index can reach.
                pil({"plte", "a.png", "8", "257"});
            },
            "pngcel", {"palette", "a.png", "old.out"}, "a.png",
            "a palette of 257 entries, more than 256"},
        {"65536 pixels", pil_png("a.png", 256, 256), "pngcel", {"sprite", "a.png", "old.out"},
            "a.png", "256 x 256 is 65536 pixels, more than 65535 (a sprite holds at most 65535)"},
        {"too wide", pil_png("a.png", 40000, 1), "pngcel", {"sprite", "a.png", "old.out"}, "a.png",
            "40000 x 1: a sprite's width and height are at most 32767"},
        {"cut short", damaged_png("a.png", [](Bytes& b) { b.resize(b.size() * 2 / 3); }), "pngcel",
            {"sprite", "a.png", "old.out"}, "a.png", "damaged PNG: "},
        {"pixel data changed", damaged_png("a.png", [](Bytes& b) { b[idat_data(b) + 5] ^= 0x55; }),
            "pngcel", {"sprite", "a.png", "old.out"}, "a.png", "damaged PNG: IDAT: "},
        {"header's check sum changed", damaged_png("a.png", [](Bytes& b) { b[30] ^= 1; }), "pngcel",
            {"sprite", "a.png", "old.out"}, "a.png", "damaged PNG: IHDR: CRC error"},
        {"palette's check sum changed",
            damaged_png("a.png", [](Bytes& b) { b[idat_data(b) - 9] ^= 1; }), "pngcel",
            {"sprite", "a.png", "old.out"}, "a.png", "damaged PNG: PLTE: CRC error"},
        {"text's check sum changed, before the pixels",
            damaged_png(
                "a.png", [](Bytes& b) { insert_text_chunk(b, ChunkPlace::after_header, false); }),
            "pngcel", {"sprite", "a.png", "old.out"}, "a.png", "damaged PNG: tEXt: CRC error"},
        {"text's check sum changed, after the pixels",
            damaged_png(
                "a.png", [](Bytes& b) { insert_text_chunk(b, ChunkPlace::before_end, false); }),
            "pngcel", {"sprite", "a.png", "old.out"}, "a.png", "damaged PNG: tEXt: CRC error"},
        {"a PCX file", files({{"a.png", pcx_file_bytes(pattern_picture(8, 8))}}), "pngcel",
            {"sprite", "a.png", "old.out"}, "a.png", "not a PNG file (no PNG signature)"},
        {"missing", [] {}, "pngcel", {"sprite", "a.png", "old.out"}, "a.png",
            "cannot open: No such file or directory"},
    });
}

// The refusals above are for the sums alone: the same chunks whole are taken.
TEST_F(ExchangeRefusal, TextChunksWithRightSumsAreTaken)
{
    for (const ChunkPlace place : {ChunkPlace::after_header, ChunkPlace::before_end}) {
        // damaged_png only returns a function, so the trailing parentheses are what makes the
        // file. The edit here does no harm: it adds a chunk whose sum is right.
        damaged_png("a.png", [place](Bytes& b) { insert_text_chunk(b, place, true); })();
        const auto r = run("pngcel", {"sprite", "a.png", "a.spr"});
        EXPECT_EQ(r.status, 0) << r.err;
        // A sprite file is two 16-bit sizes and then one byte a pixel, so 4 + 900 = 904 bytes; the
        // text chunk adds nothing.
        EXPECT_EQ(get("a.spr").size(), 4u + 30 * 30);
    }
}

TEST_F(ExchangeRefusal, FramesThatDoNotMakeOneAnimation)
{
    // The sheet cases step just outside what a sheet allows. 50 is two and a half cells of 20; 40
    // x 20 holds 2 cells and 3 are asked for; 32768 cells is one more than the 32767 an animation
    // can count. The last size, "2O", ends in a capital letter O, so a parser that stops at the
    // first non-digit would wrongly read it as 2.
    expect_all_refused({
        {"sizes differ",
            [this] {
                // One palette, index 0 transparent.
                pil({"p", "walk_01.png", "20", "10", "8", "1", "0", "1"});
                // The seeds 2 and 3 change only the pixels. With palette and transparent index
                // shared, the third frame's width of 21 is the one thing left to refuse.
                pil({"p", "walk_02.png", "20", "10", "8", "2", "0", "1"});
                pil({"p", "walk_03.png", "21", "10", "8", "3", "0", "1"});
            },
            "pngcel", {"reel", "walk_", "old.out"}, "walk_03.png",
            "is 21 x 10, but walk_01.png is 20 x 10: the frames differ in size"},
        {"a frame missing",
            [this] {
                // Without a PALSEED the two palettes differ as well, yet the error expected is
                // about the gap, so the numbering has to be judged before the palettes.
                pil({"p", "walk_1.png", "20", "10", "8", "1"});
                pil({"p", "walk_3.png", "20", "10", "8", "3"});
            },
            "pngcel", {"reel", "walk_", "old.out"}, "walk_",
            "frame 2 is missing between walk_1.png and walk_3.png"},
        {"a long number missing",
            [this] {
                // Both numbers are beyond 32 bits, whose largest value is 4294967295, so a
                // narrower type would lose the gap. They also sort the other way round as text,
                // "1" before "9", so the frames must be ordered by value.
                pil({"p", "walk_9999999999.png", "20", "10", "8", "1"});
                pil({"p", "walk_10000000001.png", "20", "10", "8", "3"});
            },
            "pngcel", {"reel", "walk_", "old.out"}, "walk_",
            "frame 10000000000 is missing between walk_9999999999.png and walk_10000000001.png"},
        {"a number written twice",
            [this] {
                // 1 and 01 are the same number under two names. The two files have the same
                // contents, and the run is refused all the same; the error names one file and its
                // phrase the other.
                pil({"p", "walk_1.png", "20", "10", "8", "1"});
                pil({"p", "walk_01.png", "20", "10", "8", "1"});
            },
            "pngcel", {"reel", "walk_", "old.out"}, "walk_1.png",
            "numbers the same frame as walk_01.png"},
        {"no frames", [] {}, "pngcel", {"reel", "walk_", "old.out"}, "walk_",
            "no frame files: nothing is named walk_<number>.png"},
        {"one frame truecolour",
            [this] {
                // The first frame is a good indexed picture, so the error has to name the second
                // and not the prefix or the first file.
                pil({"p", "walk_1.png", "20", "10", "8", "1", "0"});
                pil({"mode", "walk_2.png", "RGB", "20", "10"});
            },
            "pngcel", {"reel", "walk_", "old.out"}, "walk_2.png", "a truecolour PNG"},
        {"sheet not whole frames", pil_png("s.png", 50, 20), "pngcel",
            {"sheet", "s.png", "old.out", "20", "20"}, "s.png",
            "a sheet of 50 x 20 is not a whole number of 20 x 20 frames"},
        {"sheet count too large", pil_png("s.png", 40, 20), "pngcel",
            {"sheet", "s.png", "old.out", "20", "20", "3"}, "s.png",
            "frame count 3: not a number from 1 to the 2 frames the sheet holds"},
        {"sheet of more cells than an animation holds", pil_png("s.png", 32768, 1), "pngcel",
            {"sheet", "s.png", "old.out", "1", "1"}, "s.png",
            "a sheet of 32768 frames of 1 x 1, more than 32767: give the count of frames to take"},
        {"sheet frames too large", pil_png("s.png", 256, 256), "pngcel",
            {"sheet", "s.png", "old.out", "256", "256"}, "s.png",
            "frame size 256 x 256 is 65536 pixels, more than 65535"},
        {"sheet frame size not a number", pil_png("s.png", 40, 20), "pngcel",
            {"sheet", "s.png", "old.out", "20", "2O"}, "s.png",
            "frame size 20 x 2O: not two numbers from 1 to 32767"},
    });
}

// --zero is read strictly, and refused where the picture has nothing for it.
TEST_F(ExchangeRefusal, AZeroOptionThatDoesNotFit)
{
    // Shared by every badly written option below, so a value out of range, a stray character and a
    // misspelt name all get the same explanation.
    const std::string not_taken
        = "not --zero=transparent or --zero=K with K an index from 0 to 255";
    std::vector<Case> cases;
    // 256 is one past the last index. The sign, the leading blank and the trailing letter are
    // forms that common number parsers accept, and the capital T shows that the word is matched by
    // exact case.
    for (const std::string option : {"--zero=", "--zero", "--zero=256", "--zero=-1", "--zero=+5",
             "--zero= 5", "--zero=5x", "--zero=Transparent", "--zeros=5"}) {
        // The option's own text is given as `file`, because the error line names the option where
        // it would otherwise name a file. The picture is a good one, so nothing else can be
        // refused.
        cases.push_back({option, pil_png("a.png", 4, 4), "pngcel",
            {option, "sprite", "a.png", "old.out"}, option, not_taken});
    }
    // Two bits a pixel give a palette of 3 << 2 = 12 bytes, which is 4 entries numbered 0 to 3, so
    // --zero=4 is the first index past the end. It is well within 0 to 255, so it passes the check
    // on form and fails only against the picture.
    const auto two_bits = [this] { pil({"p", "a.png", "4", "4", "2", "1", "1"}); };
    // From here the option is well formed and the picture lacks what it asks for, so the error
    // names the picture.
    cases.insert(cases.end(),
        {
            {"no transparent entry", pil_png("a.png", 4, 4), "pngcel",
                {"--zero=transparent", "sprite", "a.png", "old.out"}, "a.png",
                "--zero=transparent: no palette entry is transparent (tRNS alpha 0) here"},
            {"no transparent entry in a sheet", pil_png("a.png", 4, 4), "pngcel",
                {"--zero=transparent", "sheet", "a.png", "old.out", "2", "2"}, "a.png",
                "--zero=transparent: no palette entry is transparent"},
            {"no transparent entry in a later frame",
                [this] {
                    // Only the first frame has a transparent entry, index 3. The refusal must name
                    // r2.png, which shows that each frame is looked at and not just the first.
                    pil({"p", "r1.png", "4", "4", "8", "1", "3"});
                    pil({"p", "r2.png", "4", "4", "8", "2"});
                },
                "pngcel", {"--zero=transparent", "reel", "r", "old.out"}, "r2.png",
                "--zero=transparent: no palette entry is transparent"},
            {"an index past the palette", two_bits, "pngcel",
                {"--zero=4", "sprite", "a.png", "old.out"}, "a.png",
                "--zero=4: the palette has 4 entries"},
            {"an index past the palette, for the palette", two_bits, "pngcel",
                {"--zero=4", "palette", "a.png", "old.out"}, "a.png",
                "--zero=4: the palette has 4 entries"},
            {"a PCX palette", files({{"a.pcx", pcx_file_bytes(pattern_picture(8, 8))}}), "pngcel",
                {"--zero=1", "palette", "a.pcx", "old.out"}, "a.pcx",
                "--zero=1: not taken for a PCX picture's palette"},
        });
    expect_all_refused(cases);
}

TEST_F(ExchangeRefusal, FilesThatCannotBePictures)
{
    // 206 bytes: a 2-byte count and three records of 4 + 64 bytes each. It serves whole in the
    // cases about columns, delays and folders, where the input must be good for the argument to be
    // at fault.
    const Bytes three
        = animation_file({pattern_frame(8, 8), pattern_frame(8, 8), pattern_frame(8, 8)});
    Bytes cut = three;
    // Leaves 196 bytes. Frames 0 and 1 are whole; frame 2 starts at 138 and has 4 + 54 of its 68
    // bytes, so exactly 10 pixels are missing, as its case's phrase says.
    cut.resize(cut.size() - 10);
    // Sizes and counts are signed 16-bit numbers, low byte first: 0xFF, 0xFF is -1, and 0x00, 0x80
    // is -32768. The latter is followed by one good 1 x 1 frame, so the count alone must cause the
    // refusal. A GIF keeps its delay in hundredths of a second in 16 bits, so 65535 * 10 = 655350
    // ms is the longest. Errors about the delay or the swatch size name old.out, the output, and
    // not the input.
    expect_all_refused({
        {"empty sprite", files({{"a.spr", sprite_file(Frame {0, 5, {}})}}), "celpng",
            {"sprite", "a.spr", "game.pal", "old.out"}, "a.spr",
            "is 0 x 5: a PNG holds at least one pixel"},
        {"sprite cut short", files({{"a.spr", sprite_record(10, 10, Bytes(50, 1))}}), "celpng",
            {"sprite", "a.spr", "game.pal", "old.out"}, "a.spr",
            "shorter than its header promises: 50 of its 10 x 10 = 100 pixel bytes missing"},
        {"palette cut short",
            files({{"a.spr", sprite_file(pattern_frame(8, 8))}, {"short.pal", Bytes(100, 1)}}),
            "celpng", {"sprite", "a.spr", "short.pal", "old.out"}, "short.pal",
            "too short for a palette file: 100 bytes, not 768"},
        {"animation cut short", files({{"a.ani", cut}}), "celpng",
            {"sheet", "a.ani", "game.pal", "old.out"}, "a.ani",
            "frame 2 at offset 138: shorter than its header promises: 10 of its 8 x 8 = 64 "
            "pixel bytes missing"},
        {"negative frame size", files({{"a.ani", Bytes {1, 0, 0xFF, 0xFF, 1, 0}}}), "celpng",
            {"gif", "a.ani", "game.pal", "old.out", "100"}, "a.ani",
            "frame 0 at offset 2: sizes -1 x 1: a size is negative"},
        {"no frames", files({{"a.ani", Bytes {0, 0}}}), "celpng",
            {"gif", "a.ani", "game.pal", "old.out", "100"}, "a.ani",
            "has no pixels to show: 0 frames"},
        {"frame count -1, sheet", files({{"a.ani", Bytes {0xFF, 0xFF}}}), "celpng",
            {"sheet", "a.ani", "game.pal", "old.out"}, "a.ani",
            "frame count -1 is negative: an animation holds 0 to 32767 frames"},
        {"frame count -32768 and a frame, gif",
            files({{"a.ani", Bytes {0x00, 0x80, 1, 0, 1, 0, 7}}}), "celpng",
            {"gif", "a.ani", "game.pal", "old.out", "100"}, "a.ani",
            "frame count -32768 is negative: an animation holds 0 to 32767 frames"},
        {"columns 0", files({{"a.ani", three}}), "celpng",
            {"sheet", "a.ani", "game.pal", "old.out", "0"}, "a.ani",
            "columns 0: not a number from 1 to its 3 frames"},
        {"columns past the frames", files({{"a.ani", three}}), "celpng",
            {"sheet", "a.ani", "game.pal", "old.out", "4"}, "a.ani", "columns 4: not a number"},
        {"delay not a number", files({{"a.ani", three}}), "celpng",
            {"gif", "a.ani", "game.pal", "old.out", "fast"}, "old.out",
            "delay fast: not a number of milliseconds from 0 to 655350"},
        {"delay negative", files({{"a.ani", three}}), "celpng",
            {"gif", "a.ani", "game.pal", "old.out", "-1"}, "old.out", "delay -1: not a number"},
        {"delay past 16 bits", files({{"a.ani", three}}), "celpng",
            {"gif", "a.ani", "game.pal", "old.out", "655351"}, "old.out",
            "delay 655351: not a number"},
        {"swatch too large", [] {}, "celpng", {"swatch", "game.pal", "old.out", "65"}, "old.out",
            "swatch size 65: not a number of pixels from 1 to 64"},
        {"no folder to write in", files({{"a.ani", three}}), "celpng",
            {"gif", "a.ani", "game.pal", "none/old.out", "100"}, "none/old.out", "cannot"},
    });
}

// A wrong call is answered differently from a refused file: the usage text goes to standard
// output, so expect_refused does not apply, though the status is 1 here too.
TEST_F(ExchangeRefusal, UsageOnAnUnknownJobOrArgumentCount)
{
    // The one file in the folder. The other inputs named below do not exist, so the usage text has
    // to come before any attempt to open them.
    put("a.png", {});
    // Apart from the unknown job "png" and the two calls with nothing at all, each list has a
    // known job with one argument too few or too many: gif lacks its delay, sheet has a width and
    // no height, and reel has a number it does not take.
    for (const auto& [program, args] :
        std::vector<std::pair<std::string, std::vector<std::string>>> {
            {"celpng", {}},
            {"celpng", {"png", "a.spr", "game.pal", "a.png"}},
            {"celpng", {"sprite", "a.spr", "game.pal"}},
            {"celpng", {"gif", "a.ani", "game.pal", "a.gif"}},
            {"pngcel", {}},
            {"pngcel", {"sprite", "a.png"}},
            {"pngcel", {"sheet", "a.png", "a.ani", "8"}},
            {"pngcel", {"reel", "a_", "a.ani", "24"}},
        }) {
        const auto r = run(program, args);
        EXPECT_EQ(r.status, 1) << program;
        // There is no blank after "Usage:", and the program's name must match, so each program has
        // to print its own text and not the other's.
        EXPECT_NE(r.out.find("Usage:" + program + " sprite "), std::string::npos) << r.out;
        // Nothing may be created under any of the output names, such as a.gif or a.ani.
        EXPECT_EQ(dir.names(), std::vector<std::string> {"a.png"}) << program;
    }
}

} // namespace
} // namespace celkit::test
