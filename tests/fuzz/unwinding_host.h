// For targets whose readers end the program through Error: a host that turns
// that end into an exception, so the next input runs in the same process.
#pragma once

#include <cstdio>

#include "platform/machine.h"

namespace celkit::test {

// Thrown where the program would have ended.
struct Ended { };

class UnwindingHost final : public pc::Host {
public:
    [[noreturn]] void on_terminate(int) override { throw Ended {}; }
};

// Installs the unwinding host for the rest of the run and sends standard
// output (where Error's messages go) to /dev/null.  False when standard
// output cannot be redirected.
inline bool unwind_program_ends()
{
    static UnwindingHost host;
    pc::set_host(&host);
    return std::freopen("/dev/null", "w", stdout) != nullptr;
}

} // namespace celkit::test
