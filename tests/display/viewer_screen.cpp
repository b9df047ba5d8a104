/*
 * Paints expected screens in memory and makes the files and dumps to compare them with. Pages are
 * 640 x 480 colour indices, row by row, and the pictures put on them can be decoded from the
 * converters' output. A ViewerFolder converts the art once, when constructed; its later runs share
 * that folder, so a dump left by one can be read back and split.
 */
#include "tests/display/viewer_screen.h"

#include <stdexcept>

#include "platform/svgakit.h"
#include "tests/support/paths.h"

namespace celkit::test {

// A glyph is 16 bytes, one per row with bit 7 leftmost, so 'A' (65) starts at font byte 1040.
// Pixels past the right or bottom edge are dropped; x and y must not be negative.
void draw_text(Bytes& page, int x, int y, const std::string& text, std::uint8_t colour)
{
    const std::uint8_t* font = getFontVec();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < 8; ++col) {
                const int px = x + static_cast<int>(i) * 8 + col;
                if ((font[c * 16u + static_cast<unsigned>(row)] & (0x80u >> col)) != 0 && px < 640
                    && y + row < 480) {
                    page[static_cast<std::size_t>((y + row) * 640 + px)] = colour;
                }
            }
        }
    }
}

// Nothing is clipped, so the whole rectangle must lie inside the page.
void put_sprite(Bytes& page, int x, int y, int w, int h, const std::uint8_t* pixels)
{
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const std::uint8_t v = pixels[r * w + c];
            if (v != 0) {
                page[static_cast<std::size_t>((y + r) * 640 + x + c)] = v;
            }
        }
    }
}

namespace {

// Little-endian and signed: FF FF gives -1. Reading past the end throws std::out_of_range.
int le16(const Bytes& b, std::size_t at)
{
    return static_cast<std::int16_t>(b.at(at) | (b.at(at + 1) << 8));
}

Picture record_at(const Bytes& file, std::size_t& at)
{
    Picture p;
    p.w = le16(file, at);
    p.h = le16(file, at + 2);
    const std::size_t bytes = static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h);
    p.pixels.assign(
        file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + 4 + bytes));
    // Leaves the caller at the next record: a 64 x 64 frame takes 4 + 4096 bytes.
    at += 4 + bytes;
    return p;
}

} // namespace

std::vector<Picture> ani_frames(const Bytes& file)
{
    std::vector<Picture> frames;
    // Records follow the two-byte count back to back, so 64 x 64 frames start at 2, 4102 and 8202.
    std::size_t at = 2;
    for (int i = 0; i < le16(file, 0); ++i) {
        frames.push_back(record_at(file, at));
    }
    return frames;
}

Picture sprite_picture(const Bytes& file)
{
    std::size_t at = 0;
    return record_at(file, at);
}

ViewerFolder::ViewerFolder()
{
    const std::filesystem::path art = program_path("art");
    // Output names are relative, so cwd puts them in the temporary folder. Any stderr output
    // counts as failure too.
    const auto convert = [this](const std::string& program, const std::vector<std::string>& args) {
        ProcessOptions options;
        options.cwd = dir_.path();
        const auto r = run_process(program_path(program), args, options);
        // huegrab ends with 1 on every path, success included.
        if (r.status != (program == "huegrab" ? 1 : 0) || !r.err.empty()) {
            throw std::runtime_error(program + " failed: " + r.err);
        }
    };
    convert("cutreel", {(art / "walk_").string(), "walk.ani", "24"});
    convert("cutcel", {(art / "walk_0.pcc").string(), "walk0.spr"});
    convert("huegrab", {(art / "title.pcx").string(), "game.pal"});
}

ProcessResult ViewerFolder::run(
    const std::vector<std::string>& args, const std::string& script) const
{
    std::vector<std::string> full;
    if (!script.empty()) {
        write("keys.txt", Bytes(script.begin(), script.end()));
        full = {"--keys", "keys.txt"};
    }
    // The runner's own options must precede the program name in args.
    full.insert(full.end(), args.begin(), args.end());
    ProcessOptions options;
    options.cwd = dir_.path();
    return run_process(program_path("celkit-run"), full, options);
}

Bytes ViewerFolder::file(const std::string& name) const
{
    return read_bytes(dir_ / name);
}

void ViewerFolder::write(const std::string& name, const Bytes& bytes) const
{
    write_bytes(dir_ / name, bytes);
}

bool ViewerFolder::exists(const std::string& name) const
{
    return std::filesystem::exists(dir_ / name);
}

// A dump of exactly 307,200 bytes gives a full page and an empty table.
Bytes dump_page(const Bytes& dump)
{
    return dump.size() < kPageBytes ? Bytes {} : Bytes(dump.begin(), dump.begin() + kPageBytes);
}

Bytes dump_table(const Bytes& dump)
{
    return dump.size() < kPageBytes ? Bytes {} : Bytes(dump.begin() + kPageBytes, dump.end());
}

} // namespace celkit::test
