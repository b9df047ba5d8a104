// celreel: links numbered sprite files (prefix0.spr, prefix1.spr, ...) into
// one animation file.  Each sprite is read into one reused sprite and its
// record written at once, so memory does not grow with the number of
// frames; the animation file is replaced only once every sprite has been
// read whole, so a missing or damaged sprite still leaves it as it was.
// There is no limit on the number of frames or the prefix length.
#include <cstdio>
#include <optional>
#include <string>

#include "fileio/outfile.h"
#include "svga/extsvga_error.h"
#include "svga/extsvga_image.h"
#include "tools/common_console.h"

namespace {

constexpr const char* kProgram = "celreel";

void print_usage()
{
    std::printf("Usage:celreel <sprfile_Name> <anifile> <frame_Number> \n");
    std::printf("Example: celreel ship1_ ship.ani 23\n");
    std::printf("  ==> ship1_0 + ship_1 + ship_2 + .... + 'ship_22' => ship.ani\n");
}

// How the frames went: the first sprite at fault (a missing one ends the
// program with the original message), else the output's first failure.
struct LinkOutcome {
    ConvertResult sprite_fault;
    bool sprite_missing = false;
    ConvertResult output_fault;
};

// Tells whether `report` (the load of sprite `name`) lets it be linked; a
// fault is put in `outcome`.
bool frame_usable(const SpriteLoadReport& report, const char* name, LinkOutcome& outcome)
{
    if (report.status == SpriteLoadReport::Status::cannot_open) {
        outcome.sprite_fault = {name, report.what};
        outcome.sprite_missing = true;
        return false;
    }
    if (report.status == SpriteLoadReport::Status::refused || report.missing_bytes > 0) {
        outcome.sprite_fault = {name, report.what};
        return false;
    }
    return true;
}

// Reads the `count` sprites of `prefix` (their numbers of at least `digits`
// digits) one at a time and appends each record to `aniname`, committed
// when all went well.  A sprite's fault wins over the output's: once the
// output fails the sprites are still read, so what is told is what the
// original, which read every sprite first, told.
LinkOutcome link_sprites(const char* prefix, int digits, const char* aniname, int16_t count)
{
    LinkOutcome outcome;
    OutFile out;
    bool writing = out.open(aniname) && out.write_le16(static_cast<std::uint16_t>(count));
    if (!writing) {
        outcome.output_fault = {aniname, out.error()};
    }
    Sprite sprite;
    FrameNames names(prefix, ".spr", digits);
    for (int16_t i = 0; i < count; ++i) {
        const char* const name = names(i);
        if (!frame_usable(sprite.Load_Checked(name), name, outcome)) {
            return outcome; // `out` goes uncommitted: the target stays
        }
        if (writing && !write_sprite_record(out, sprite.xsize, sprite.ysize, sprite.buff)) {
            writing = false;
            outcome.output_fault = {aniname, out.error()};
        }
    }
    if (writing && !out.commit()) {
        outcome.output_fault = {aniname, out.error()};
    }
    return outcome;
}

} // namespace

int celreel_main(int argc, char** argv)
{
    keep_output_clean(argc, argv, 2);
    print_converter_banner(BannerLayout::stacked, "CELREEL - sprites to animation linker");
    if (argc < 4) {
        return refuse_command_line(kProgram, argc, &print_usage);
    }
    const std::optional<int> digits = frame_digits(kProgram);
    const std::optional<int16_t> count = digits ? frame_count(kProgram, argv[3]) : std::nullopt;
    if (!count) {
        return 1;
    }
    const int16_t frames = *count; // never negative: frame_count refuses that
    print_progress("Making Ani File ... \n");
    const LinkOutcome outcome = link_sprites(argv[1], *digits, argv[2], frames);
    if (outcome.sprite_missing) {
        // The output was given up above, so nothing is left behind.
        report_failure(kProgram, outcome.sprite_fault);
        if (quiet_mode()) {
            return 1; // the failure line is the whole of what is said
        }
        Error("Can Not Found Sprite File");
    }
    if (!outcome.sprite_fault.ok()) {
        return report_failure(kProgram, outcome.sprite_fault);
    }
    if (!outcome.output_fault.ok()) {
        return report_failure(kProgram, outcome.output_fault);
    }
    const std::string destination = std::string(argv[1]) + "??.spr";
    report_result(argv[2], "Completed !! %s is made from %d numbers of %s", argv[2], frames,
        destination.c_str());
    return 0;
}
