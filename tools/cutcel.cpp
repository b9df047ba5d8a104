// cutcel: converts one PCX-format cutout into one sprite file.
#include <cstdio>

#include "svga/extsvga_image.h"
#include "tools/common_console.h"

int cutcel_main(int argc, char** argv)
{
    keep_output_clean(argc, argv, 2);
    print_banner(BannerLayout::title_apart, "CUTCEL - cutout to sprite converter");
    if (argc != 3) {
        std::printf("\n\nUsage:cutcel <pccflie> <sprfile>");
        return 1;
    }
    const ConvertResult result = CutCel(argv[1], argv[2]);
    if (!result.ok()) {
        return report_failure("cutcel", result);
    }
    std::printf("\n\nSucess !! %s to %s", argv[1], argv[2]);
    return 0;
}
