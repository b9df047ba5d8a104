// The interrupt vector table read and set both ways: getvect / setvect and
// interrupt 21h functions 35h / 25h see one table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>

#include "platform/emm.h"
#include "platform/keyboard.h"
#include "platform/real_memory.h"
#include "platform/runtime.h"

namespace pc {

void PrintTo(const FarAddress& a, std::ostream* os)
{
    *os << std::hex << a.segment << ':' << a.offset;
}

} // namespace pc

namespace {

using namespace std::chrono_literals;

// Interrupt 21h function 35h: the far address of `vector`.
pc::FarAddress dos_get(std::uint8_t vector)
{
    REGS in;
    REGS out;
    SREGS segs;
    in.h.ah = 0x35;
    in.h.al = vector;
    int86x(0x21, &in, &out, &segs);
    return {segs.es, out.x.bx};
}

// Interrupt 21h function 25h: sets `vector` to `address`.
void dos_set(std::uint8_t vector, pc::FarAddress address)
{
    REGS in;
    REGS out;
    SREGS segs;
    in.h.ah = 0x25;
    in.h.al = vector;
    in.x.dx = address.offset;
    segs.ds = address.segment;
    int86x(0x21, &in, &out, &segs);
}

std::atomic<int> g_calls {0};
void counting_routine()
{
    inportb(0x60);
    g_calls.fetch_add(1);
}
void other_routine() { }

// Vectors the tests may take: none of the PC's own devices uses them.
constexpr std::uint8_t kSpare = 0x60;

class Vectors : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int v = kSpare; v < kSpare + 4; ++v) {
            pc::set_far_vector(static_cast<std::uint8_t>(v), {});
        }
        pc::ems_remove();
    }
};

// The manager's vector and the BIOS keyboard vector read through getvect
// are what interrupt 21h says, and set back through setvect on another
// vector they lead interrupt 21h to the same address.
TEST_F(Vectors, GetvectReadsWhatFunction35hReads)
{
    ASSERT_TRUE(pc::ems_install(2));
    for (const std::uint8_t vector : {std::uint8_t {0x67}, std::uint8_t {9}}) {
        const InterruptRoutine routine = getvect(vector);
        EXPECT_NE(routine, nullptr) << "vector " << int {vector};
        setvect(kSpare, routine);
        EXPECT_EQ(dos_get(kSpare), dos_get(vector)) << "vector " << int {vector};
        EXPECT_EQ(getvect(kSpare), routine);
    }
    EXPECT_EQ(dos_get(0x67), (pc::FarAddress {pc::kEmsDriverSegment, pc::kEmsEntryOffset}));

    // The manager answers through a vector 67h set back by setvect.
    const InterruptRoutine manager = getvect(0x67);
    setvect(0x67, &other_routine);
    setvect(0x67, manager);
    REGS in;
    REGS out;
    in.h.ah = 0x41;
    int86(0x67, &in, &out);
    EXPECT_EQ(out.h.ah, 0);
    EXPECT_EQ(out.x.bx, pc::kEmsFrameSegment);

    pc::ems_remove();
    EXPECT_EQ(getvect(0x67), nullptr) << "0000:0000 is no routine";
}

// A routine set by setvect stands at an address of its own, which function
// 25h can put on another vector: getvect then gives the routine.  An
// address that holds no routine goes back and forth unchanged.
TEST_F(Vectors, Function25hSetsWhatGetvectReads)
{
    setvect(kSpare, &counting_routine);
    setvect(kSpare + 1, &other_routine);
    const pc::FarAddress counting = dos_get(kSpare);
    EXPECT_NE(counting, pc::FarAddress {});
    EXPECT_NE(counting, dos_get(kSpare + 1));
    dos_set(kSpare + 2, counting);
    EXPECT_EQ(getvect(kSpare + 2), &counting_routine);

    const pc::FarAddress foreign {0x5000, 0x1234};
    dos_set(kSpare + 3, foreign);
    const InterruptRoutine stand_in = getvect(kSpare + 3);
    EXPECT_NE(stand_in, nullptr);
    EXPECT_NE(stand_in, &counting_routine);
    EXPECT_EQ(getvect(kSpare + 3), stand_in) << "one stand-in per address";
    setvect(kSpare, stand_in);
    EXPECT_EQ(dos_get(kSpare), foreign);

    setvect(kSpare, nullptr);
    EXPECT_EQ(dos_get(kSpare), pc::FarAddress {});
    EXPECT_EQ(getvect(-1), nullptr);
    EXPECT_EQ(getvect(256), nullptr);
}

// The keyboard delivers through whatever vector 9 holds, however it was set.
TEST_F(Vectors, KeyboardFollowsVector9SetThroughFunction25h)
{
    g_calls = 0;
    const pc::FarAddress bios = dos_get(9);
    setvect(kSpare, &counting_routine);
    dos_set(9, dos_get(kSpare));
    pc::keyboard_start();
    const std::uint8_t byte = 0x39;
    pc::keyboard_send(&byte, 1);
    EXPECT_TRUE(pc::keyboard_wait_consumed(5s));
    pc::keyboard_stop();
    dos_set(9, bios);
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_EQ(dos_get(9), bios);
}

} // namespace
