// The page's module of one program: answers --help and --version, then runs
// its main routine, a graphical one under the browser host on a machine with
// an expanded-memory manager of the default size.
#include <sys/stat.h>

#include "platform/emm.h"
#include "platform/web/web_host.h"
#include "tools/front_door.h"

int CELKIT_MAIN(int argc, char** argv);

int main(int argc, char** argv)
{
    // The browser's run-time starts with every permission bit masked: the
    // files a program writes would have mode 0 and could not be read back.
    // A shell's mask, as the programs find on Linux.
    ::umask(022);
    if (const auto status = celkit::answer_front_door(CELKIT_NAME, argc, argv)) {
        return *status;
    }
    if constexpr (CELKIT_GRAPHICAL) {
        // The browser's memory has pages of 64 KiB and no fixed mappings,
        // so the manager copies pages in and out of its frame.
        pc::ems_install(pc::kEmsDefaultPages, pc::EmsMapping::copy);
        return pc::run_in_page(&CELKIT_MAIN, argc, argv);
    }
    return CELKIT_MAIN(argc, argv);
}
