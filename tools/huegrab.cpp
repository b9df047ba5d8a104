// huegrab: writes the palette of a PCX picture as a palette file.  Ends with
// status 1 on every path, as the original did.
#include <cstdio>

#include "svga/extsvga_image.h"
#include "tools/common_console.h"

int huegrab_main(int argc, char** argv)
{
    keep_output_clean(argc, argv, 2);
    print_banner(BannerLayout::title_spaced, "HUEGRAB - palette extractor");
    if (argc != 3) {
        std::printf("Usage:huegrab <pcxfile> <palfile>");
        return 1;
    }
    const ConvertResult result = HueGrab(argv[1], argv[2]);
    if (!result.ok()) {
        return report_failure("huegrab", result);
    }
    std::printf("Success !!! Making %s from %s ", argv[2], argv[1]);
    return 1;
}
