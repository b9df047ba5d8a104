// The keyboard path: delivery, the interrupt mask, the BIOS translation and
// console input.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace celkit::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

void send(std::initializer_list<std::uint8_t> bytes)
{
    const Bytes b(bytes);
    pc::keyboard_send(b.data(), b.size());
}

// Each test runs with the keyboard started and leaves vector 9 as it was found, so a test may
// install its own routine there without undoing it.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        bios_ = getvect(9);
        pc::keyboard_start();
    }
    void TearDown() override
    {
        // Unread keys count as not consumed, so the buffer is drained first; otherwise the wait
        // below would run into its timeout.
        while (kbhit() != 0) {
            getch();
        }
        EXPECT_TRUE(pc::keyboard_wait_consumed(2s));
        pc::keyboard_stop();
        setvect(9, bios_);
    }
    InterruptRoutine bios_ = nullptr;
};

struct Typed {
    const char* name;
    Bytes bytes;
    std::vector<int> keys; // what getch returns, in order
};

void PrintTo(const Typed& t, std::ostream* os)
{
    *os << t.name;
}

class BiosTranslation : public Keyboard, public ::testing::WithParamInterface<Typed> { };

// Every byte sequence gives exactly its keys: after reading them the buffer
// is empty and everything sent has been delivered.
TEST_P(BiosTranslation, GivesTheKeysOfTheUsLayout)
{
    pc::keyboard_send(GetParam().bytes.data(), GetParam().bytes.size());
    for (int want : GetParam().keys) {
        EXPECT_EQ(getch(), want);
    }
    // The last getch can return while trailing release codes are still on their way, so kbhit is
    // checked after they have been delivered. A surplus key makes this wait time out.
    EXPECT_TRUE(pc::keyboard_wait_consumed(2s)) << "keys left over";
    EXPECT_EQ(kbhit(), 0);
}

// A release code is the press code plus 0x80: 0x1E presses 'a' and 0x9E releases it. A key without
// a character takes two getch calls, first 0 and then a code, so grey Up is 0, 0x48. In RightShift
// the first 0x35 gives '?', and the second, sent after the release 0xB6, gives '/'.
INSTANTIATE_TEST_SUITE_P(Table, BiosTranslation,
    ::testing::Values(Typed {"Letters", {0x1E, 0x9E, 0x30, 0xB0}, {'a', 'b'}},
        Typed {"LeftShift", {0x2A, 0x1E, 0x9E, 0x02, 0x82, 0xAA, 0x1E, 0x9E}, {'A', '!', 'a'}},
        Typed {"RightShift", {0x36, 0x27, 0x28, 0x0D, 0x35, 0xB6, 0x35}, {':', '"', '+', '?', '/'}},
        Typed {"Punctuation", {0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x29, 0x33, 0x34, 0x39},
            {'-', '=', '[', ']', '\\', '`', ',', '.', ' '}},
        Typed {"ControlKeys", {0x01, 0x0E, 0x0F, 0x1C}, {0x1B, 0x08, 0x09, 0x0D}},
        Typed {"GreyArrows", {0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x4B, 0xE0, 0x4D, 0xE0, 0x50},
            {0, 0x48, 0, 0x4B, 0, 0x4D, 0, 0x50}},
        Typed {"GreyBlock",
            {0xE0, 0x47, 0xE0, 0x4F, 0xE0, 0x49, 0xE0, 0x51, 0xE0, 0x52, 0xE0, 0x53},
            {0, 0x47, 0, 0x4F, 0, 0x49, 0, 0x51, 0, 0x52, 0, 0x53}},
        // The shift codes around a grey key are not a Shift press.
        Typed {"GreyWithFakeShift", {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA, 0x1E},
            {0, 0x48, 'a'}},
        Typed {"ShiftedGreyArrowStaysExtended", {0x2A, 0xE0, 0x48, 0xAA}, {0, 0x48}},
        Typed {"KeypadWithoutAndWithShift", {0x48, 0x4C, 0x4A, 0x4E, 0x2A, 0x48, 0x52, 0x53, 0xAA},
            {0, 0x48, '-', '+', '8', '0', '.'}},
        Typed {"KeypadEnterAndSlash", {0xE0, 0x1C, 0xE0, 0x35}, {0x0D, '/'}},
        Typed {"FunctionKeys", {0x3B, 0x44, 0x57, 0x58, 0x2A, 0x3B, 0x58, 0xAA},
            {0, 0x3B, 0, 0x44, 0, 0x85, 0, 0x86, 0, 0x54, 0, 0x88}},
        Typed {
            "CtrlBothSides", {0x1D, 0x2E, 0x9D, 0xE0, 0x1D, 0x2E, 0xE0, 0x9D, 0x2E}, {3, 3, 'c'}},
        Typed {"AltGivesExtended", {0x38, 0x2D, 0xB8, 0xE0, 0x38, 0x10, 0xE0, 0xB8},
            {0, 0x2D, 0, 0x10}},
        Typed {"ShiftTab", {0x2A, 0x0F, 0xAA}, {0, 0x0F}},
        // Pause, replies, prefixes alone, lock keys and the self-test byte
        // give nothing; 0xAA also releases a held left Shift.
        Typed {"NothingKeys",
            {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0xFA, 0xFE, 0x00, 0x3A, 0x45, 0x46, 0x54, 0x2A,
                0xAA, 0x1E},
            {'a'}}),
    [](const ::testing::TestParamInfo<Typed>& param_info) { return param_info.param.name; });

// A routine that checks it is never entered twice at once and records the
// bytes it reads from the data port.
std::atomic<int> g_depth {0};
std::atomic<int> g_max_depth {0};
// Guards g_seen, which the delivered routine appends to while the test thread may be reading it.
std::mutex g_seen_mutex;
Bytes g_seen;

void recording_routine()
{
    const int depth = ++g_depth;
    int seen_max = g_max_depth.load();
    // A failed exchange reloads seen_max, so the loop ends once this depth is stored or another
    // entry has stored one at least as high.
    while (depth > seen_max && !g_max_depth.compare_exchange_weak(seen_max, depth)) { }
    {
        std::lock_guard lock(g_seen_mutex);
        g_seen.push_back(inportb(0x60));
    }
    disable(); // what a keyboard handler does around its end of interrupt
    outportb(0x20, 0x20);
    enable();
    // Counted down last, after enable(), so that a delivery let in too early would still find a
    // depth of 1 and record 2.
    --g_depth;
}

Bytes seen()
{
    std::lock_guard lock(g_seen_mutex);
    return g_seen;
}

TEST_F(Keyboard, DeliversOneByteAtATimeInOrderNeverNested)
{
    g_seen.clear();
    g_max_depth = 0;
    setvect(9, recording_routine);
    EXPECT_EQ(getvect(9), &recording_routine);
    std::vector<std::thread> senders;
    for (std::uint8_t t = 0; t < 4; ++t) {
        senders.emplace_back([t] {
            for (std::uint8_t i = 0; i < 50; ++i) {
                // The values 0 to 199 are unique and name their sender: 137 is number 37 of sender
                // 2.
                const std::uint8_t b = static_cast<std::uint8_t>(t * 50 + i);
                pc::keyboard_send(&b, 1);
            }
        });
    }
    for (auto& s : senders) {
        s.join();
    }
    ASSERT_TRUE(pc::keyboard_wait_consumed(5s));
    const Bytes got = seen();
    ASSERT_EQ(got.size(), 200u);
    EXPECT_EQ(g_max_depth.load(), 1);
    // The four threads interleave freely, so order is checked within a sender. Starting at -1 lets
    // number 0 pass. Four strictly rising runs within 0 to 49 that make 200 bytes together leave
    // no room for a lost or repeated one.
    std::vector<int> last(4, -1);
    for (std::uint8_t b : got) {
        EXPECT_GT(b % 50, last[b / 50]) << "byte " << int(b) << " out of order";
        last[b / 50] = b % 50;
    }
}

TEST_F(Keyboard, DisableHoldsDeliveryOffUntilEnable)
{
    g_seen.clear();
    setvect(9, recording_routine);
    disable();
    send({1, 2, 3});
    // Bytes that are held off count as not consumed, so this wait has to time out.
    EXPECT_FALSE(pc::keyboard_wait_consumed(100ms));
    EXPECT_TRUE(seen().empty());
    enable();
    ASSERT_TRUE(pc::keyboard_wait_consumed(2s));
    EXPECT_EQ(seen(), (Bytes {1, 2, 3}));
}

std::atomic<bool> g_slow_inside {false};
std::atomic<bool> g_slow_done {false};
void slow_routine()
{
    g_slow_inside = true;
    std::this_thread::sleep_for(100ms);
    g_slow_done = true;
}

TEST_F(Keyboard, DisableWaitsForTheRoutineToReturn)
{
    g_slow_inside = false;
    g_slow_done = false;
    setvect(9, slow_routine);
    send({0x1E});
    // Without this loop disable() could come before the routine is entered, and the byte would be
    // held off with g_slow_done still false.
    while (!g_slow_inside) {
        std::this_thread::yield();
    }
    disable();
    EXPECT_TRUE(g_slow_done.load()); // the program never runs beside its interrupt
    enable();
}

TEST_F(Keyboard, KbhitAndConsumed)
{
    EXPECT_EQ(kbhit(), 0);
    send({0xE0, 0x50, 0xE0, 0xD0});
    EXPECT_FALSE(pc::keyboard_wait_consumed(50ms)); // delivered but not read
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(kbhit(), 1); // the scan code is still to come
    // A key whose first half has been read already counts as consumed, although its scan code is
    // still waiting.
    EXPECT_TRUE(pc::keyboard_wait_consumed(1s));
    EXPECT_EQ(getch(), 0x50);
    EXPECT_EQ(kbhit(), 0);
}

InterruptRoutine g_bios = nullptr;
std::atomic<int> g_passed {0};
void counting_bios_routine()
{
    // The BIOS routine runs before the count goes up, so g_passed tells how many bytes have been
    // fully handled.
    g_bios();
    ++g_passed;
}

TEST_F(Keyboard, FullBufferDropsFurtherKeys)
{
    g_bios = bios_;
    g_passed = 0;
    setvect(9, counting_bios_routine);
    // Twenty presses with their releases make 40 calls of the routine. The loop below polls that
    // count, because unread keys would keep keyboard_wait_consumed from returning true. The buffer
    // keeps 16 keys, so 4 are lost.
    for (int i = 0; i < 20; ++i) {
        send({0x1E, 0x9E});
    }
    while (g_passed < 40) {
        std::this_thread::sleep_for(1ms);
    }
    int count = 0;
    while (kbhit() != 0) {
        EXPECT_EQ(getch(), 'a');
        ++count;
    }
    EXPECT_EQ(count, 16);
}

class WaitWatcher : public pc::Host {
public:
    void on_program_wait(bool waiting) override
    {
        std::lock_guard lock(mutex);
        calls.push_back(waiting);
    }
    [[noreturn]] void on_terminate(int status) override { std::exit(status); }
    std::mutex mutex;
    std::vector<bool> calls;
};

// This is the CPU time of the calling thread, so both readings of a measurement must be taken on
// that thread; time asleep does not count. 1 s and 500000000 ns give 1500.
double thread_cpu_ms()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A waiting getch sleeps (no busy wait), says so to the host and through
// console_waiting, and wakes for the key.
TEST_F(Keyboard, GetchBlocksWithoutSpinning)
{
    WaitWatcher watcher;
    pc::set_host(&watcher);
    std::atomic<double> cpu_ms {0};
    int key = 0;
    std::thread program([&] {
        const double start = thread_cpu_ms();
        key = getch();
        cpu_ms = thread_cpu_ms() - start;
    });
    while (!pc::console_waiting()) {
        std::this_thread::sleep_for(1ms);
    }
    // A wait that spins would use about 300 ms of CPU time here, ten times the limit checked
    // below.
    std::this_thread::sleep_for(300ms);
    send({0x39, 0xB9});
    program.join();
    // The watcher is a local object, so the host is reset before it goes out of scope, and after
    // the join, when the program thread can no longer report to it.
    pc::set_host(nullptr);
    EXPECT_EQ(key, ' ');
    EXPECT_LT(cpu_ms.load(), 30.0);
    EXPECT_FALSE(pc::console_waiting());
    EXPECT_EQ(watcher.calls, (std::vector<bool> {true, false}));
}

TEST_F(Keyboard, ConsoleInterruptEndsOneWaitWithEsc)
{
    int key = 0;
    std::thread program([&] { key = getch(); });
    while (!pc::console_waiting()) {
        std::this_thread::sleep_for(1ms);
    }
    pc::console_interrupt();
    program.join();
    EXPECT_EQ(key, 0x1B);
    pc::console_interrupt(); // taken by the next getch, even before it waits
    EXPECT_EQ(getch(), 0x1B);
    send({0x10});
    EXPECT_EQ(getch(), 'q');
}

// This test has no fixture and so no keyboard_start: with nothing to deliver a key, getch returns
// Esc instead of waiting.
TEST(KeyboardWithoutHost, GetchOnAnEmptyBufferDoesNotHang)
{
    EXPECT_EQ(getch(), 0x1B);
    EXPECT_FALSE(pc::console_waiting());
}

} // namespace
} // namespace celkit::test
