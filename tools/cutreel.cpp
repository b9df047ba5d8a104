// cutreel: links numbered cutouts (prefix0.pcc, prefix1.pcc, ...) into one
// animation file.  Each cutout is decoded into one reused buffer and written
// at once, so memory does not grow with the number of frames.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "fileio/outfile.h"
#include "svga/extsvga_image.h"
#include "svga/pcx2mem.h"
#include "tools/common_console.h"

namespace {

constexpr const char* kProgram = "cutreel";

void print_usage()
{
    std::printf("\n\nUsage:cutreel <pccfile> <anifile> <number>");
    std::printf("\nExample:cutreel ship1_ ship1.ani 24");
    std::printf("\n       -->ship1_0.pcc + ship1_1.pcc + ship1_2.pcc + .... ");
    std::printf("\n          + ship1_22.pcc + 'ship1_23' ==> ship1.ani");
}

// Appends the frame record of every cutout; the first failure ends it.
// `digits`: the fewest digits of the frame numbers in the names.
ConvertResult link_frames(
    const char* prefix, int digits, int16_t count, OutFile& out, const char* aniname)
{
    const std::unique_ptr<uchar[]> buff(new uchar[kPictureBufferBytes]);
    uchar pal[kPaletteBytes];
    FrameNames names(prefix, ".pcc", digits);
    for (int16_t i = 0; i < count; ++i) {
        ConvertResult loaded = load_cutout(names(i), buff.get(), pal);
        if (!loaded.ok()) {
            return loaded;
        }
        if (!write_sprite_record(out, Sprite_xsize, Sprite_ysize, buff.get())) {
            return {aniname, out.error()};
        }
    }
    return {};
}

} // namespace

int cutreel_main(int argc, char** argv)
{
    keep_output_clean(argc, argv, 2);
    print_converter_banner(BannerLayout::title_apart, "CUTREEL - cutouts to animation linker");
    if (argc != 4) {
        return refuse_command_line(kProgram, argc, &print_usage);
    }
    const std::optional<int> digits = frame_digits(kProgram);
    const std::optional<int16_t> count = digits ? frame_count(kProgram, argv[3]) : std::nullopt;
    if (!count) {
        return 1;
    }
    OutFile out;
    if (!out.open(argv[2])) {
        return report_failure(kProgram, argv[2], out.error());
    }
    print_progress("\n\nLinking....");
    if (!out.write_le16(static_cast<std::uint16_t>(*count))) {
        return report_failure(kProgram, argv[2], out.error());
    }
    const ConvertResult linked = link_frames(argv[1], *digits, *count, out, argv[2]);
    if (!linked.ok()) {
        return report_failure(kProgram, linked);
    }
    if (!out.commit()) {
        return report_failure(kProgram, argv[2], out.error());
    }
    report_result(argv[2], "\nSuccess %s of %s to %s ", argv[3], argv[1], argv[2]);
    return 0;
}
