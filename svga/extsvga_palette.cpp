#include "svga/extsvga_palette.h"

#include <cstdio>
#include <memory>
#include <string>

#include "common/pixcore.h"
#include "platform/runtime.h"
#include "svga/extsvga_error.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

void SetPal(const char* filename)
{
    std::uint8_t pal[kPaletteBytes] = {}; // entries a short file lacks stay 0
    bool readable = false;
    std::size_t got = 0;
    {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filename, "rb"));
        if (file) {
            got = std::fread(pal, 1, sizeof pal, file.get());
            readable = std::ferror(file.get()) == 0; // a folder opens but cannot be read
        }
    }
    if (!readable) {
        Error("Cannot Found Palette File");
    }
    if (got < kPaletteBytes) {
        warn_about(filename,
            "only " + std::to_string(got)
                + " bytes, where a palette file has 768: the colours it lacks are loaded as 0");
    }
    SetDAC(pal);
}

void SetDAC(const std::uint8_t* palette)
{
    outportb(0x3C8, 0);
    for (std::uint32_t i = 0; i < kPaletteBytes; ++i) {
        outportb(0x3C9, palette[i]);
    }
}
