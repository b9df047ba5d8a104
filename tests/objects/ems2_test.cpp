// The program's block of expanded-memory pages: SetEms, SetUsePage and
// CloseEms on the emulated manager, and the ways SetEms ends the program.
#include <cstring>

#include "common/ems.h"
#include "common/ems2.h"
#include "platform/emm.h"
#include "tests/objects/objects_fixture.h"

namespace celkit::test {
namespace {

using Ems2 = ObjectsTest;

TEST_F(Ems2, ExactlyEnoughPagesAreReservedAndHandedOutInOrder)
{
    SetEms(20);
    EXPECT_EQ(Available_Pages, 20);
    EXPECT_EQ(pc::ems_allocated_pages(), 20);
    EXPECT_EQ(pf_ptr, MK_FP(pc::kEmsFrameSegment, 0));
    // Logical page 0 is mapped into physical page 0 already: what is written
    // through the window before any mapping call lands in it.
    pf_ptr[3] = 0x5A;
    EXPECT_EQ(pc::ems_page_bytes(EMM_handle, 0)[3], 0x5A);
    for (std::int16_t i = 0; i < 20; ++i) {
        EXPECT_EQ(SetUsePage(), i);
    }
    EXPECT_EQ(SetUsePage(), -1);
    EXPECT_EQ(SetUsePage(), -1);
    CloseEms();
    EXPECT_EQ(pc::ems_allocated_pages(), 0);
    EXPECT_EQ(Used_Pages, nullptr);
    EXPECT_EQ(Available_Pages, 20) << "kept, as the handle is";
    CloseEms(); // again: nothing more
    EXPECT_EQ(SetUsePage(), -1);
}

TEST_F(Ems2, EndsTheProgramWhenTheManagerCannotServe)
{
    install(19);
    EXPECT_ENDS_WITH_MESSAGE(SetEms(20), "^Not Enough Expanded Memory !!!\n$");
    // Another name at offset 10 of vector 67h's segment: no manager.
    std::memcpy(MK_FP(pc::kEmsDriverSegment, 10), "EMMXXXX1", 8);
    EXPECT_ENDS_WITH_MESSAGE(SetEms(1), "^Cannot Find Expanded Memory Manager !!!\n$");
    pc::ems_remove();
    EXPECT_ENDS_WITH_MESSAGE(SetEms(1), "^Cannot Find Expanded Memory Manager !!!\n$");
}

TEST_F(Ems2, AManagerThatRefusesAfterReportingEnoughPagesEndsTheProgram)
{
    struct Case {
        std::uint8_t function;
        const char* message;
    };
    const Case cases[] = {
        {0x42, "^Not Enough Expanded Memory !!!\n$"},
        {0x43, "^Expanded Memory Manager Failed: allocating 20 pages gave status 80h !!!\n$"},
        {0x44, "^Expanded Memory Manager Failed: mapping page 0 gave status 80h !!!\n$"},
        {0x41, "^Expanded Memory Manager Failed: asking for the page frame gave status 80h !!!\n$"},
    };
    for (const Case& c : cases) {
        EXPECT_ENDS_WITH_MESSAGE(
            {
                pc::ems_fail_next(c.function, 0x80);
                SetEms(20);
            },
            c.message);
    }
}

} // namespace
} // namespace celkit::test
