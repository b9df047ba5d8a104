// grabcel never ends with its keyboard handler installed: vector 9 is given
// back when the picture cannot be opened (Error) as on a normal end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "tools/grabcel.h"

namespace celkit::test {
namespace {

InterruptRoutine g_bios = nullptr;

// Ends the process with 42 when vector 9 is the BIOS's again, else 43.
class VectorCheck final : public pc::Host {
public:
    [[noreturn]] void on_terminate(int status) override
    {
        std::_Exit(status == 1 && getvect(9) == g_bios ? 42 : 43);
    }
};

// Runs grabcel on a picture that cannot be opened, under VectorCheck.
void run_on_missing_picture()
{
    static VectorCheck host;
    pc::set_host(&host);
    pc::keyboard_start();
    char name[] = "grabcel";
    char picture[] = "/nonexistent/picture.pcx";
    char* argv[] = {name, picture, nullptr};
    grabcel_main(2, argv);
}

TEST(GrabcelHandler, ErrorGivesVector9Back)
{
    g_bios = getvect(9);
    EXPECT_EXIT(run_on_missing_picture(), ::testing::ExitedWithCode(42), "jvnkjdfnjs");
}

} // namespace
} // namespace celkit::test
