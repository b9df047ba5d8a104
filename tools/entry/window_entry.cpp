// The executable of one graphical program: runs its main routine under the
// SDL window.
#include "platform/sdl/window_host.h"

int CELKIT_MAIN(int argc, char** argv);

int main(int argc, char** argv)
{
    return pc::run_in_window(&CELKIT_MAIN, argc, argv);
}
