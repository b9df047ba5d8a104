// The key-script parser on any text; an error message stays short whatever
// the line holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runner/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<runner::Command> commands;
    std::string error;
    if (!runner::parse_script("keys.txt", text, commands, error) && error.size() > 400) {
        std::abort();
    }
    return 0;
}
