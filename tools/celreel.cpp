// celreel: links numbered sprite files (prefix0.spr, prefix1.spr, ...) into
// one animation file.  Every sprite is read before the animation file is
// written; there is no limit on the number of frames or the prefix length.
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "fileio/outfile.h"
#include "svga/extsvga_error.h"
#include "svga/extsvga_image.h"
#include "tools/common_console.h"

namespace {

constexpr const char* kProgram = "celreel";

// Loads sprite `name` into `sprite`.  A missing file ends the program with
// the original message; a file it cannot hold, or one shorter than its
// header promises, is a failure: false, with `failure` telling it.
bool load_frame(Sprite& sprite, const char* name, ConvertResult& failure)
{
    const SpriteLoadReport report = sprite.Load_Checked(name);
    if (report.status == SpriteLoadReport::Status::cannot_open) {
        report_failure(kProgram, name, report.what);
        Error("Can Not Found Sprite File");
    }
    if (report.status == SpriteLoadReport::Status::refused || report.missing_bytes > 0) {
        failure = {name, report.what};
        return false;
    }
    return true;
}

ConvertResult write_animation(const char* aniname, const Sprite* sprites, int16_t count)
{
    OutFile out;
    if (!out.open(aniname) || !out.write_le16(static_cast<std::uint16_t>(count))) {
        return {aniname, out.error()};
    }
    for (int16_t i = 0; i < count; ++i) {
        if (!write_sprite_record(out, sprites[i].xsize, sprites[i].ysize, sprites[i].buff)) {
            return {aniname, out.error()};
        }
    }
    if (!out.commit()) {
        return {aniname, out.error()};
    }
    return {};
}

} // namespace

int celreel_main(int argc, char** argv)
{
    // Every frame is held until the animation is written, then all are
    // released at once: handing the heap back to the system as it shrinks
    // would cost a system call a frame, for memory the process gives back
    // a moment later when it ends.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    keep_output_clean(argc, argv, 2);
    print_banner(BannerLayout::stacked, "CELREEL - sprites to animation linker");
    if (argc < 4) {
        std::printf("Usage:celreel <sprfile_Name> <anifile> <frame_Number> \n");
        std::printf("Example: celreel ship1_ ship.ani 23\n");
        std::printf("  ==> ship1_0 + ship_1 + ship_2 + .... + 'ship_22' => ship.ani\n");
        return 1;
    }
    const std::optional<int16_t> count = frame_count(kProgram, argv[3]);
    if (!count) {
        return 1;
    }
    const int16_t frames = *count; // never negative: frame_count refuses that
    std::printf("Making Ani File ... \n");
    const std::unique_ptr<Sprite[]> sprites(new Sprite[static_cast<std::uint16_t>(frames)]);
    FrameNames names(argv[1], ".spr");
    ConvertResult failure;
    for (int16_t i = 0; i < frames; ++i) {
        if (!load_frame(sprites[static_cast<std::uint16_t>(i)], names(i), failure)) {
            return report_failure(kProgram, failure);
        }
    }
    const ConvertResult written = write_animation(argv[2], sprites.get(), frames);
    if (!written.ok()) {
        return report_failure(kProgram, written);
    }
    const std::string destination = std::string(argv[1]) + "??.spr";
    std::printf(
        "Completed !! %s is made from %d numbers of %s", argv[2], frames, destination.c_str());
    return 0;
}
