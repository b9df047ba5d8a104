// The executable of one graphical program: runs its main routine under the
// SDL window, on a machine with an expanded-memory manager of the default
// size.
#include "platform/emm.h"
#include "platform/sdl/window_host.h"

int CELKIT_MAIN(int argc, char** argv);

int main(int argc, char** argv)
{
    pc::ems_install(pc::kEmsDefaultPages); // without it, reelrun says there is none
    return pc::run_in_window(&CELKIT_MAIN, argc, argv);
}
