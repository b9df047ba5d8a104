// The animation reader (Ani::Load, conventional memory) on any bytes.  A
// refused file ends the program through Error; here the host turns that end
// into an exception, so the next input runs in the same process.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/pixcore.h"
#include "platform/machine.h"
#include "tests/fuzz/memory_file.h"

namespace {

struct Ended { };

// Ends a program's run by unwinding back to the fuzzing loop.
class UnwindingHost final : public pc::Host {
public:
    [[noreturn]] void on_terminate(int) override { throw Ended {}; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static UnwindingHost host;
    pc::set_host(&host);
    // Error's messages would fill the terminal.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const celkit::test::MemoryFile file(data, size);
    Ani ani;
    try {
        ani.Load(file.name());
        // Every frame the file gave holds the pixels its sizes promise.
        unsigned sum = 0;
        for (std::int16_t f = 0; f < ani.frames; ++f) {
            const Sprite& frame = ani.Sprites[f];
            const std::size_t bytes
                = static_cast<std::size_t>(frame.xsize) * static_cast<std::size_t>(frame.ysize);
            for (std::size_t i = 0; i < bytes; ++i) {
                sum += frame.buff[i];
            }
        }
        (void)sum;
    } catch (const Ended&) {
        // A refused file: the reader ended the program, as it must.
    }
    return 0;
}
