// The executable of one converter: answers --help and --version, then runs
// its main routine directly, with no emulated PC behind it.
#include "platform/host/terminal_line.h"
#include "tools/front_door.h"

int CELKIT_MAIN(int argc, char** argv);

int main(int argc, char** argv)
{
    if (const auto status = celkit::answer_front_door(CELKIT_NAME, argc, argv)) {
        return *status;
    }
    pc::end_terminal_line_at_exit();
    return CELKIT_MAIN(argc, argv);
}
