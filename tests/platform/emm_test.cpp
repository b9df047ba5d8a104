// The expanded-memory manager through interrupt 67h: its status bytes, its
// detection through vector 67h, and pages that keep their bytes across
// remaps in either way of mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "platform/emm.h"
#include "platform/real_memory.h"
#include "platform/runtime.h"

namespace celkit::test {
namespace {

using pc::EmsMapping;

// One call of function `ah`; the registers it returns.
REGS ems(std::uint8_t ah, std::uint16_t bx = 0, std::uint16_t dx = 0, std::uint8_t al = 0)
{
    REGS in;
    in.x.bx = bx;
    in.x.dx = dx;
    in.h.ah = ah;
    in.h.al = al;
    REGS out;
    int86(0x67, &in, &out);
    return out;
}

std::uint8_t* frame_page(int p)
{
    return static_cast<std::uint8_t*>(MK_FP(pc::kEmsFrameSegment, 0)) + p * pc::kEmsPageBytes;
}

struct Mapping {
    const char* name;
    EmsMapping mapping;
};

void PrintTo(const Mapping& m, std::ostream* os)
{
    *os << m.name;
}

class Manager : public ::testing::TestWithParam<Mapping> {
protected:
    void SetUp() override { ASSERT_TRUE(pc::ems_install(8, GetParam().mapping)); }
    void TearDown() override { pc::ems_remove(); }
};

TEST_P(Manager, StatusBytesOfEachFunction)
{
    EXPECT_EQ(pc::ems_maps_in_place(), GetParam().mapping == EmsMapping::in_place);
    REGS r = ems(0x41);
    EXPECT_EQ(r.h.ah, 0);
    EXPECT_EQ(r.x.bx, 0xD000);
    r = ems(0x42);
    EXPECT_EQ(r.h.ah, 0);
    EXPECT_EQ(r.x.bx, 8);
    EXPECT_EQ(r.x.dx, 8);

    EXPECT_EQ(ems(0x43, 0).h.ah, 0x89) << "zero pages";
    EXPECT_EQ(ems(0x43, 9).h.ah, 0x87) << "more than the total";
    r = ems(0x43, 5);
    ASSERT_EQ(r.h.ah, 0);
    const std::uint16_t handle = r.x.dx;
    EXPECT_NE(handle, 0);
    EXPECT_EQ(ems(0x42).x.bx, 3);
    EXPECT_EQ(ems(0x43, 4).h.ah, 0x88) << "more than are unallocated";
    EXPECT_EQ(pc::ems_allocated_pages(), 5);

    EXPECT_EQ(ems(0x44, 0, handle + 1, 0).h.ah, 0x83) << "no such handle";
    EXPECT_EQ(ems(0x44, 0, handle, 4).h.ah, 0x8B) << "physical page 4";
    EXPECT_EQ(ems(0x44, 5, handle, 0).h.ah, 0x8A) << "logical page 5 of 5";
    EXPECT_EQ(ems(0x44, 4, handle, 3).h.ah, 0);
    EXPECT_EQ(ems(0x4F).h.ah, 0x84) << "a function not served";

    EXPECT_EQ(ems(0x45, 0, handle).h.ah, 0);
    EXPECT_EQ(ems(0x45, 0, handle).h.ah, 0x83) << "deallocated twice";
    EXPECT_EQ(ems(0x42).x.bx, 8);
    EXPECT_EQ(pc::ems_open_handles(), 0);
}

TEST_P(Manager, PagesKeepTheirBytesAcrossRemapsOfEveryPhysicalPage)
{
    const std::uint16_t handle = ems(0x43, 8).x.dx;
    // Logical page L gets the byte L + 1 everywhere, written through the
    // physical page L mod 4; then every page is seen through every physical page.
    for (std::uint16_t logical = 0; logical < 8; ++logical) {
        const int p = logical % 4;
        ASSERT_EQ(ems(0x44, logical, handle, static_cast<std::uint8_t>(p)).h.ah, 0);
        EXPECT_EQ(frame_page(p)[100], 0) << "a new page reads as 0";
        std::memset(frame_page(p), logical + 1, pc::kEmsPageBytes);
    }
    for (int p = 0; p < 4; ++p) {
        for (std::uint16_t logical = 0; logical < 8; ++logical) {
            ASSERT_EQ(ems(0x44, logical, handle, static_cast<std::uint8_t>(p)).h.ah, 0);
            const std::vector<std::uint8_t> expected(pc::kEmsPageBytes, logical + 1);
            ASSERT_EQ(std::vector<std::uint8_t>(frame_page(p), frame_page(p) + pc::kEmsPageBytes),
                expected)
                << "logical " << logical << " in physical " << p;
            EXPECT_EQ(pc::ems_page_bytes(handle, logical), expected);
        }
    }
}

TEST_P(Manager, DeallocatedPagesComeBackEmptyAndLeaveTheFrame)
{
    std::uint16_t handle = ems(0x43, 8).x.dx;
    ems(0x44, 7, handle, 0);
    std::memset(frame_page(0), 0xAB, pc::kEmsPageBytes);
    ems(0x45, 0, handle);
    EXPECT_EQ(frame_page(0)[0], 0) << "the frame no longer shows a page given back";
    handle = ems(0x43, 8).x.dx;
    for (std::uint16_t logical = 0; logical < 8; ++logical) {
        EXPECT_EQ(pc::ems_page_bytes(handle, logical), std::vector<std::uint8_t>(16384, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(BothMappings, Manager,
    ::testing::Values(
        Mapping {"InPlace", EmsMapping::in_place}, Mapping {"Copy", EmsMapping::copy}),
    [](const auto& p) { return p.param.name; });

TEST(ManagerInPlace, TheFrameIsThePageItself)
{
    ASSERT_TRUE(pc::ems_install(4));
    ASSERT_TRUE(pc::ems_maps_in_place()) << "this machine's memory pages divide 16384 bytes";
    const std::uint16_t handle = ems(0x43, 4).x.dx;
    // One logical page in two physical pages: a write through one is seen
    // through the other at once, so no copy lies between them.
    ems(0x44, 2, handle, 0);
    ems(0x44, 2, handle, 3);
    frame_page(0)[5] = 77;
    EXPECT_EQ(frame_page(3)[5], 77);
    pc::ems_remove();
}

TEST(ManagerDetection, VectorAndNameComeAndGoWithTheManager)
{
    REGS in;
    REGS out;
    SREGS segs;
    in.h.ah = 0x35;
    in.h.al = 0x67;
    ASSERT_TRUE(pc::ems_install(2));
    int86x(0x21, &in, &out, &segs);
    EXPECT_EQ(std::memcmp(MK_FP(segs.es, 10), "EMMXXXX0", 8), 0);
    EXPECT_EQ(pc::far_vector(0x67), (pc::FarAddress {segs.es, out.x.bx}));

    pc::ems_remove();
    int86x(0x21, &in, &out, &segs);
    EXPECT_EQ(segs.es, 0);
    EXPECT_EQ(out.x.bx, 0);
    EXPECT_NE(std::memcmp(MK_FP(pc::kEmsDriverSegment, 10), "EMMXXXX0", 8), 0);
    // With no manager the interrupt changes nothing: the status byte is
    // still the function number.
    EXPECT_EQ(ems(0x42).h.ah, 0x42);

    // Function 25h points vector 67h elsewhere.
    in.h.ah = 0x25;
    in.x.dx = 0x1234;
    segs.ds = 0x5000;
    int86x(0x21, &in, &out, &segs);
    EXPECT_EQ(pc::far_vector(0x67), (pc::FarAddress {0x5000, 0x1234}));
    pc::set_far_vector(0x67, {});
}

} // namespace
} // namespace celkit::test
