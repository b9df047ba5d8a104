// What celview's and reelrun's screens must hold, worked out from their
// layouts, and a runner of celkit-run in a folder of its own with the
// sample art converted into it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace celkit::test {

using Bytes = std::vector<std::uint8_t>;
inline constexpr std::size_t kPageBytes = 640 * 480;

// Writes the set pixels of `text` in the 8 x 16 font into `page` from
// (x, y) in `colour`, as writeText does (clear bits leave the page).
void draw_text(Bytes& page, int x, int y, const std::string& text, std::uint8_t colour);
// Writes the non-zero pixels of the w x h picture `pixels` from (x, y).
void put_sprite(Bytes& page, int x, int y, int w, int h, const std::uint8_t* pixels);

// One frame (or the one picture of a sprite file) as stored.
struct Picture {
    int w = 0;
    int h = 0;
    Bytes pixels;
};
// The records of an animation file, or the record of a sprite file.
std::vector<Picture> ani_frames(const Bytes& file);
Picture sprite_picture(const Bytes& file);

// A folder with the sample art's animation (walk.ani, 24 frames of 64 x 64),
// one of its cutouts as a sprite (walk0.spr) and the title's palette
// (game.pal), made by the converters; runs celkit-run there.
class ViewerFolder {
public:
    ViewerFolder();

    // celkit-run ARGS..., with `script` as its --keys file when not empty.
    ProcessResult run(const std::vector<std::string>& args, const std::string& script = "") const;
    Bytes file(const std::string& name) const;
    void write(const std::string& name, const Bytes& bytes) const;
    bool exists(const std::string& name) const;
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
};

// The page of a --dump (its first 307,200 bytes) and its colour table.
Bytes dump_page(const Bytes& dump);
Bytes dump_table(const Bytes& dump);

} // namespace celkit::test
