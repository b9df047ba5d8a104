/*
 * Ties each program's name to its entry point in one constant table, which callers list whole or
 * search by name.
 */
#include "tools/programs.h"

// Declared outside the namespace, so each definition must be global with this exact signature or
// the link fails.
int cutcel_main(int argc, char** argv);
int cutreel_main(int argc, char** argv);
int celreel_main(int argc, char** argv);
int huegrab_main(int argc, char** argv);
int celpng_main(int argc, char** argv);
int pngcel_main(int argc, char** argv);
int celinfo_main(int argc, char** argv);
int grabcel_main(int argc, char** argv);
int hueview_main(int argc, char** argv);
int celview_main(int argc, char** argv);
int reelrun_main(int argc, char** argv);

namespace celkit {
namespace {

// Every program of celkit, in a fixed order: the converters, then the
// graphical programs.
constexpr ProgramInfo kPrograms[] = {
    {"cutcel", &cutcel_main, false},
    {"cutreel", &cutreel_main, false},
    {"celreel", &celreel_main, false},
    {"huegrab", &huegrab_main, false},
    {"celpng", &celpng_main, false},
    {"pngcel", &pngcel_main, false},
    {"celinfo", &celinfo_main, false},
    {"grabcel", &grabcel_main, true},
    {"hueview", &hueview_main, true},
    {"celview", &celview_main, true},
    {"reelrun", &reelrun_main, true},
};

} // namespace

std::span<const ProgramInfo> programs()
{
    // The span views a static array, so it stays valid for the whole run.
    return kPrograms;
}

const ProgramInfo* find_program(std::string_view name)
{
    for (const ProgramInfo& p : programs()) {
        // Compares whole text, case included: "cel" doesn't match "celpng".
        if (name == p.name) {
            // `p` must stay a reference, since a copy's address would dangle.
            return &p;
        }
    }
    return nullptr;
}

} // namespace celkit
