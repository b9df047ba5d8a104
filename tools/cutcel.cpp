// cutcel: converts one PCX-format cutout into one sprite file, or, with
// "-o DIR", many cutouts in one run.
#include <cstdio>

#include "svga/extsvga_image.h"
#include "tools/batch.h"
#include "tools/common_console.h"

namespace {

constexpr const char* kProgram = "cutcel";

void print_usage()
{
    std::printf("\n\nUsage:cutcel <pccflie> <sprfile>");
}

// Serves both forms: called directly after a single conversion and handed to run_batch in the
// BatchJob, so its signature must fit both.
void print_result(const char* pccname, const char* sprname)
{
    report_result(sprname, "\n\nSucess !! %s to %s", pccname, sprname);
}

} // namespace

int cutcel_main(int argc, char** argv)
{
    // Tested before the count of arguments: "-o out a.pcc b.pcc" makes argc 5, which the check for
    // 3 below would refuse.
    if (celkit::is_batch_form(argc, argv)) {
        print_converter_banner(BannerLayout::title_apart, "CUTCEL - cutout to sprite converter");
        const celkit::BatchJob job {kProgram, ".spr", &CutCel, &print_result};
        return celkit::run_batch(job, argc, argv) ? 0 : 1;
    }
    // Comes before the banner, the first text printed. argc goes along because the count is not
    // checked yet and argv[2], the sprite file, may not exist.
    keep_output_clean(argc, argv, 2);
    print_converter_banner(BannerLayout::title_apart, "CUTCEL - cutout to sprite converter");
    if (argc != 3) {
        return refuse_command_line(kProgram, argc, &print_usage);
    }
    const ConvertResult result = CutCel(argv[1], argv[2]);
    if (!result.ok()) {
        return report_failure(kProgram, result);
    }
    print_result(argv[1], argv[2]);
    return 0;
}
