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

} // namespace pc
