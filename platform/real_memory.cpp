#include "platform/real_memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

namespace pc {

std::uint8_t* real_memory()
{
    // Anonymous pages: zero, and backed only once written.  Never released
    // (the page frame is mapped into it for the whole run).
    static std::uint8_t* const block = [] {
        void* p = ::mmap(
            nullptr, kRealMemoryBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            std::fputs("celkit: cannot reserve the emulated first megabyte\n", stderr);
            std::abort();
        }
        return static_cast<std::uint8_t*>(p);
    }();
    return block;
}

FarAddress far_vector(std::uint8_t vector)
{
    const std::uint8_t* entry = real_address(0, static_cast<std::uint16_t>(vector * 4u));
    return {static_cast<std::uint16_t>(entry[2] | (entry[3] << 8)),
        static_cast<std::uint16_t>(entry[0] | (entry[1] << 8))};
}

void set_far_vector(std::uint8_t vector, FarAddress address)
{
    std::uint8_t* entry = real_address(0, static_cast<std::uint16_t>(vector * 4u));
    entry[0] = static_cast<std::uint8_t>(address.offset);
    entry[1] = static_cast<std::uint8_t>(address.offset >> 8);
    entry[2] = static_cast<std::uint8_t>(address.segment);
    entry[3] = static_cast<std::uint8_t>(address.segment >> 8);
}

} // namespace pc
