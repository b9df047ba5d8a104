#include "svga/extsvga_palette.h"

#include "common/pixcore.h"
#include "fileio/infile.h"
#include "platform/runtime.h"
#include "svga/extsvga_error.h"

void SetPal(const char* filename)
{
    std::uint8_t pal[kPaletteBytes] = {}; // entries a short file lacks stay 0
    bool readable = false;
    {
        const InFile file(filename); // a FIFO with no writer is refused, not waited for
        readable = file.is_open()
            && file.read_at(pal, sizeof pal, 0) >= 0; // a folder opens but cannot be read
    }
    if (!readable) {
        Error("Cannot Found Palette File");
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
