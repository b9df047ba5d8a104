#include "tools/programs.h"

namespace celkit {

const ProgramInfo* find_program(std::string_view name)
{
    for (const ProgramInfo& p : programs()) {
        if (name == p.name) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace celkit
