// The PCX decoder on any bytes: both entry points through a file, the cutout
// checks the converters make, and the run-length core on its own.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "svga/extsvga_image.h"
#include "svga/pcx2mem.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const celkit::test::MemoryFile file(data, size);
    const std::unique_ptr<uchar[]> buf(new uchar[kPictureBufferBytes]);
    uchar palette[kPaletteBytes];
    PcxReport report;
    PcxToMem2(file.name(), buf.get(), palette, &report);
    (void)cutout_fault(report);
    PcxToMem(file.name(), buf.get(), palette, 0, &report);
    (void)describe(report);
    // A small output, so that the cut at its end is reached often.
    uchar small[97];
    pcx_expand(data, size, small, sizeof small);
    return 0;
}
