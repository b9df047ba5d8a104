// huegrab: writes the palette of a PCX picture as a palette file, or, with
// "-o DIR", the palettes of many pictures in one run.  The single-file form
// ends with status 1 on every path, as the original did; the many-files
// form, which the original did not have, tells success by 0.
#include <cstdio>

#include "svga/extsvga_image.h"
#include "tools/batch.h"
#include "tools/common_console.h"

namespace {

constexpr const char* kProgram = "huegrab";

void print_usage()
{
    std::printf("Usage:huegrab <pcxfile> <palfile>");
}

void print_result(const char* pcxname, const char* palname)
{
    report_result(palname, "Success !!! Making %s from %s ", palname, pcxname);
}

} // namespace

int huegrab_main(int argc, char** argv)
{
    if (celkit::is_batch_form(argc, argv)) {
        print_converter_banner(BannerLayout::title_spaced, "HUEGRAB - palette extractor");
        const celkit::BatchJob job {kProgram, ".pal", &HueGrab, &print_result};
        return celkit::run_batch(job, argc, argv) ? 0 : 1;
    }
    keep_output_clean(argc, argv, 2);
    print_converter_banner(BannerLayout::title_spaced, "HUEGRAB - palette extractor");
    if (argc != 3) {
        return refuse_command_line(kProgram, argc, &print_usage);
    }
    const ConvertResult result = HueGrab(argv[1], argv[2]);
    if (!result.ok()) {
        return report_failure(kProgram, result);
    }
    print_result(argv[1], argv[2]);
    return 1;
}
