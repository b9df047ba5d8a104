/*
 * Reads a palette file into a zeroed 768-byte buffer, warns if its contents or length look wrong,
 * and sends the buffer to the display's colour table through two ports.
 */
#include "svga/extsvga_palette.h"

#include <string>

#include "common/pixcore.h"
#include "fileio/infile.h"
#include "platform/runtime.h"
#include "svga/extsvga_error.h"
#include "svga/picture_files.h"

void SetPal(const char* filename)
{
    std::uint8_t pal[kPaletteBytes] = {}; // entries a short file lacks stay 0
    bool readable = false;
    std::size_t got = 0;
    long long file_bytes = -1;
    {
        const InFile file(filename); // a FIFO with no writer is refused, not waited for
        const long n = file.is_open() ? file.read_at(pal, sizeof pal, 0) : -1;
        readable = n >= 0; // a folder opens but cannot be read
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
        file_bytes = readable ? plain_file_length(file) : -1;
    }
    // The block above has closed the file by now, and Error does not return, so SetDAC is never
    // reached with an unread palette.
    if (!readable) {
        Error("Cannot Found Palette File");
    }
    const PaletteFileLook look = classify_palette_file(pal, got, file_bytes);
    const std::string warning = palette_file_warning(look, filename, file_bytes);
    if (!warning.empty()) {
        warn_about(filename, warning);
    }
    if (got < kPaletteBytes) {
        warn_about(filename, short_palette_warning(got));
    }
    SetDAC(pal);
}

void SetDAC(const std::uint8_t* palette)
{
    // Port 0x3C8 sets the first entry to write; the VGA then moves to the next entry after every
    // three bytes sent to 0x3C9.
    outportb(0x3C8, 0);
    for (std::uint32_t i = 0; i < kPaletteBytes; ++i) {
        outportb(0x3C9, palette[i]);
    }
}
