// The executable of one graphical program: answers --help and --version
// before anything can open a window, then runs its main routine under the
// SDL window, on a machine with an expanded-memory manager of the default
// size.
#include "platform/emm.h"
#include "platform/host/terminal_line.h"
#include "platform/sdl/window_host.h"
#include "tools/front_door.h"
#include "tools/programs.h"

int main(int argc, char** argv)
{
    if (const auto status = celkit::answer_front_door(CELKIT_NAME, argc, argv)) {
        return *status;
    }
    pc::end_terminal_line_at_exit();
    pc::ems_install(pc::kEmsDefaultPages); // without it, reelrun says there is none
    return pc::run_in_window(celkit::find_program(CELKIT_NAME)->main, argc, argv);
}
