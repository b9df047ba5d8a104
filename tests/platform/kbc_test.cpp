// The keyboard handler kbc on the real delivery path (bytes queued, one
// delivery thread calling vector 9), and the idle routine of the polling
// loops.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "common/kbc.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/scancodes.h"

namespace celkit::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The flag of every key name of the scan-code table (the runner's and the
// window's table, written apart from the handler's own).
struct NamedFlag {
    const char* name;
    kbc::KeyFlag* flag;
};
const NamedFlag kFlags[] = {{"_N1", &kbc::N1}, {"_N2", &kbc::N2}, {"_N3", &kbc::N3},
    {"_N4", &kbc::N4}, {"_N5", &kbc::N5}, {"_N6", &kbc::N6}, {"_N7", &kbc::N7}, {"_N8", &kbc::N8},
    {"_N9", &kbc::N9}, {"_N0", &kbc::N0}, {"sp_open", &kbc::sp_open}, {"sp_close", &kbc::sp_close},
    {"sp_colon", &kbc::sp_colon}, {"sp_acct", &kbc::sp_acct}, {"sp_and", &kbc::sp_and},
    {"sp_end", &kbc::sp_end}, {"sp_slash", &kbc::sp_slash}, {"acc", &kbc::acc},
    {"backslash", &kbc::backslash}, {"minus", &kbc::minus}, {"plus", &kbc::plus}, {"up", &kbc::up},
    {"down", &kbc::down}, {"right", &kbc::right}, {"left", &kbc::left}, {"alt", &kbc::alt},
    {"ctrl", &kbc::ctrl}, {"esc", &kbc::esc}, {"space", &kbc::space},
    {"backspace", &kbc::backspace}, {"enter", &kbc::enter}, {"tab", &kbc::tab}, {"del", &kbc::del},
    {"cap", &kbc::cap}, {"ins", &kbc::ins}, {"home", &kbc::home}, {"pgup", &kbc::pgup},
    {"pgdn", &kbc::pgdn}, {"end", &kbc::end}, {"l_shift", &kbc::l_shift},
    {"r_shift", &kbc::r_shift}, {"f1", &kbc::f1}, {"f2", &kbc::f2}, {"f3", &kbc::f3},
    {"f4", &kbc::f4}, {"f5", &kbc::f5}, {"f6", &kbc::f6}, {"f7", &kbc::f7}, {"f8", &kbc::f8},
    {"f9", &kbc::f9}, {"f10", &kbc::f10}, {"f11", &kbc::f11}, {"f12", &kbc::f12}, {"_a", &kbc::_a},
    {"_b", &kbc::_b}, {"_c", &kbc::_c}, {"_d", &kbc::_d}, {"_e", &kbc::_e}, {"_f", &kbc::_f},
    {"_g", &kbc::_g}, {"_h", &kbc::_h}, {"_i", &kbc::_i}, {"_j", &kbc::_j}, {"_k", &kbc::_k},
    {"_l", &kbc::_l}, {"_m", &kbc::_m}, {"_n", &kbc::_n}, {"_o", &kbc::_o}, {"_p", &kbc::_p},
    {"_q", &kbc::_q}, {"_r", &kbc::_r}, {"_s", &kbc::_s}, {"_t", &kbc::_t}, {"_u", &kbc::_u},
    {"_v", &kbc::_v}, {"_w", &kbc::_w}, {"_x", &kbc::_x}, {"_y", &kbc::_y}, {"_z", &kbc::_z}};

// The values of all 79 flags, in the order above.
std::vector<int> flags()
{
    std::vector<int> out;
    for (const NamedFlag& f : kFlags) {
        out.push_back(*f.flag);
    }
    return out;
}

void clear_flags()
{
    for (const NamedFlag& f : kFlags) {
        *f.flag = 0;
    }
}

// The index in kFlags of the flag that make code `make` sets, or -1.
int flag_of(std::uint8_t make)
{
    for (std::size_t i = 0; i < std::size(kFlags); ++i) {
        const auto key = pc::scan_key_for(kFlags[i].name);
        if (key && !key->extended && key->make == make) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

class Kbc : public ::testing::Test {
protected:
    void SetUp() override
    {
        bios_ = getvect(9);
        clear_flags();
        pc::keyboard_start();
        kbc::set_new_int9();
    }
    void TearDown() override
    {
        pc::run_program_end_hooks();
        EXPECT_EQ(getvect(9), bios_) << "vector 9 not given back";
        pc::keyboard_stop();
        clear_flags();
    }
    // Sends `bytes` and waits until the handler has taken every one.
    static void deliver(const Bytes& bytes)
    {
        pc::keyboard_send(bytes.data(), bytes.size());
        ASSERT_TRUE(pc::keyboard_wait_consumed(5s));
    }
    InterruptRoutine bios_ = nullptr;
};

TEST(KbcNames, EveryFlagHasAKeyOfItsOwn)
{
    EXPECT_EQ(std::size(kFlags), 79u);
    for (const NamedFlag& f : kFlags) {
        EXPECT_TRUE(pc::scan_key_for(f.name).has_value()) << f.name;
    }
}

// Every byte from 0x00 to 0xFF, alone: a listed make code sets its flag and
// only it, its break code clears it, every other byte changes nothing; `key`
// always holds the byte.
TEST_F(Kbc, EveryByteOfTheScanCodeTable)
{
    const std::vector<int> none(std::size(kFlags), 0);
    for (int byte = 0; byte < 0x80; ++byte) {
        const auto make = static_cast<std::uint8_t>(byte);
        const int index = flag_of(make);
        deliver({make});
        EXPECT_EQ(kbc::key, make);
        std::vector<int> want = none;
        if (index >= 0 && make != 0) {
            want[static_cast<std::size_t>(index)] = 1;
        }
        EXPECT_EQ(flags(), want) << "make code 0x" << std::hex << byte;
        const auto brk = static_cast<std::uint8_t>(make | 0x80);
        deliver({brk});
        EXPECT_EQ(kbc::key, brk);
        EXPECT_EQ(flags(), none) << "break code 0x" << std::hex << int {brk};
    }
    // With every flag set, the bytes that are no break code clear nothing.
    for (const NamedFlag& f : kFlags) {
        *f.flag = 1;
    }
    const std::vector<int> all(std::size(kFlags), 1);
    for (int byte : {0x00, 0x80, 0xB7, 0xC5, 0xC6, 0xCA, 0xCC, 0xCE, 0xD4, 0xD5, 0xD6}) {
        deliver({static_cast<std::uint8_t>(byte)});
    }
    for (int byte = 0xD9; byte <= 0xFF; ++byte) {
        deliver({static_cast<std::uint8_t>(byte)});
        EXPECT_EQ(kbc::key, byte);
    }
    EXPECT_EQ(flags(), all);
}

TEST_F(Kbc, TheTableMatchesTheKeyNames)
{
    // Spot checks of rows whose order is easy to get wrong.
    const struct {
        std::uint8_t make;
        kbc::KeyFlag* flag;
    } rows[] = {{0x02, &kbc::N1}, {0x0B, &kbc::N0}, {0x0D, &kbc::plus}, {0x10, &kbc::_q},
        {0x1E, &kbc::_a}, {0x29, &kbc::acc}, {0x2C, &kbc::_z}, {0x33, &kbc::sp_and},
        {0x3A, &kbc::cap}, {0x44, &kbc::f10}, {0x47, &kbc::home}, {0x4B, &kbc::left},
        {0x52, &kbc::ins}, {0x53, &kbc::del}, {0x57, &kbc::f11}, {0x58, &kbc::f12}};
    for (const auto& row : rows) {
        deliver({row.make});
        EXPECT_EQ(*row.flag, 1) << "0x" << std::hex << int {row.make};
        deliver({static_cast<std::uint8_t>(row.make | 0x80)});
        EXPECT_EQ(*row.flag, 0);
    }
}

struct Sequence {
    const char* name;
    Bytes bytes;
    std::vector<std::pair<kbc::KeyFlag*, int>> after; // flags that must hold these values
    bool others_zero; // and every other flag 0
};

void PrintTo(const Sequence& s, std::ostream* os)
{
    *os << s.name;
}

class KbcSequences : public Kbc, public ::testing::WithParamInterface<Sequence> { };

TEST_P(KbcSequences, LeaveTheFlagsAsTheKeysWere)
{
    deliver(GetParam().bytes);
    std::vector<int> want(std::size(kFlags), 0);
    for (auto [flag, value] : GetParam().after) {
        EXPECT_EQ(*flag, value);
        for (std::size_t i = 0; i < std::size(kFlags); ++i) {
            if (kFlags[i].flag == flag) {
                want[i] = value;
            }
        }
    }
    if (GetParam().others_zero) {
        EXPECT_EQ(flags(), want);
    }
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, KbcSequences,
    ::testing::Values(
        // The grey block sets the keypad's flags: the prefix is forgotten.
        Sequence {"GreyArrows", {0xE0, 0x48, 0xE0, 0x4B, 0xE0, 0x4D, 0xE0, 0x50},
            {{&kbc::up, 1}, {&kbc::left, 1}, {&kbc::right, 1}, {&kbc::down, 1}}, true},
        Sequence {"GreyBlock",
            {0xE0, 0x47, 0xE0, 0x4F, 0xE0, 0x49, 0xE0, 0x51, 0xE0, 0x52, 0xE0, 0x53},
            {{&kbc::home, 1}, {&kbc::end, 1}, {&kbc::pgup, 1}, {&kbc::pgdn, 1}, {&kbc::ins, 1},
                {&kbc::del, 1}},
            true},
        Sequence {"KeypadEnterAndSlash", {0xE0, 0x1C, 0xE0, 0x35},
            {{&kbc::enter, 1}, {&kbc::sp_slash, 1}}, true},
        // The shift codes around grey keys are Shift presses here.
        Sequence {"ExtraShiftCodes", {0xE0, 0x2A, 0xE0, 0x36},
            {{&kbc::l_shift, 1}, {&kbc::r_shift, 1}}, true},
        Sequence {"ExtraShiftCodesReleased", {0x2A, 0x36, 0xE0, 0xAA, 0xE0, 0xB6},
            {{&kbc::l_shift, 0}, {&kbc::r_shift, 0}}, true},
        Sequence {
            "ShiftsApart", {0x2A, 0x36, 0xB6}, {{&kbc::l_shift, 1}, {&kbc::r_shift, 0}}, true},
        // Both Ctrl keys share one flag, as do both Alt keys.
        Sequence {"SharedCtrl", {0x1D, 0xE0, 0x1D, 0xE0, 0x9D}, {{&kbc::ctrl, 0}}, true},
        Sequence {"SharedAlt", {0xE0, 0x38, 0x38, 0xB8}, {{&kbc::alt, 0}}, true},
        Sequence {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {{&kbc::ctrl, 0}}, true},
        Sequence {"SelfTestReplyClearsLeftShift", {0x2A, 0xAA}, {{&kbc::l_shift, 0}}, true},
        Sequence {"NoFlagKeys", {0x37, 0x4A, 0x4C, 0x4E, 0x45, 0x46, 0x54, 0x55, 0x56}, {}, true},
        Sequence {"CapsHeld", {0x3A}, {{&kbc::cap, 1}}, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Kbc, PauseSetsCtrlOnTheWay)
{
    deliver({0xE1, 0x1D});
    EXPECT_EQ(kbc::ctrl, 1);
    deliver({0x45, 0xE1, 0x9D});
    EXPECT_EQ(kbc::ctrl, 0);
}

// A held key's typematic repeat sets a flag the program cleared again; a
// press and release that both come between two polls are never seen.
TEST_F(Kbc, RepeatSetsAClearedFlagAgainAndAShortPressIsLost)
{
    deliver({0x48});
    ASSERT_EQ(kbc::up, 1);
    kbc::up = 0;
    deliver({0x48});
    EXPECT_EQ(kbc::up, 1);
    deliver({0xC8});
    deliver({0x39, 0xB9});
    EXPECT_EQ(kbc::space, 0);
}

TEST_F(Kbc, FlagsKeepTheirValuesWhileTheHandlerIsRemoved)
{
    deliver({0x1C});
    kbc::clear_new_int9();
    EXPECT_EQ(getvect(9), bios_);
    deliver({0x9C}); // reaches the BIOS, not the flags
    EXPECT_EQ(kbc::enter, 1);
    while (kbhit() != 0) {
        getch();
    }
    kbc::set_new_int9();
    EXPECT_EQ(kbc::enter, 1) << "installing resets nothing";
    deliver({0x9C});
    EXPECT_EQ(kbc::enter, 0);
}

// The thread that checks ThreadSanitizer's view: the program polls and clears
// flags while the handler writes them, with no lock.
TEST_F(Kbc, PollingBesideTheHandlerIsRaceFree)
{
    std::atomic<bool> done {false};
    int seen = 0;
    std::thread program([&] {
        while (!done.load()) {
            if (kbc::space != 0) {
                ++seen;
                kbc::space = 0;
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        deliver({0x39, 0xB9});
    }
    done = true;
    program.join();
    EXPECT_LE(seen, 200);
}

double thread_cpu_ms()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The idle routine: returns at once after a byte came during the turn,
// otherwise sleeps (without spinning) until the next byte, and the host can
// tell that the program settled.
TEST_F(Kbc, IdleSleepsUntilTheNextByte)
{
    deliver({0x39});
    kbc::idle_until_key(); // the byte came since the last call: at once
    std::atomic<double> cpu_ms {0};
    std::atomic<int> turns {0};
    std::thread program([&] {
        const double start = thread_cpu_ms();
        kbc::idle_until_key();
        turns = 1;
        cpu_ms = thread_cpu_ms() - start;
    });
    EXPECT_TRUE(pc::keyboard_wait_settled(5s));
    EXPECT_TRUE(pc::program_idle());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(turns.load(), 0);
    deliver({0xB9});
    program.join();
    EXPECT_EQ(turns.load(), 1);
    EXPECT_LT(cpu_ms.load(), 20.0);
}

// A break code sent for after the turn waits until the polling program has
// run a whole turn with the make code: the press is seen.
TEST_F(Kbc, ABreakForAfterTheTurnLetsTheLoopSeeThePress)
{
    std::atomic<bool> saw_space {false};
    std::atomic<bool> stop {false};
    std::thread program([&] {
        while (!stop.load()) {
            if (kbc::space != 0) {
                saw_space = true;
            }
            if (kbc::esc != 0) {
                break;
            }
            kbc::idle_until_key();
        }
    });
    ASSERT_TRUE(pc::keyboard_wait_settled(5s));
    const Bytes make {0x39};
    const Bytes brk {0xB9};
    pc::keyboard_send(make.data(), make.size());
    pc::keyboard_send_after_turn(brk.data(), brk.size());
    ASSERT_TRUE(pc::keyboard_wait_settled(5s));
    EXPECT_TRUE(saw_space.load());
    EXPECT_EQ(kbc::space, 0);
    deliver({0x01});
    program.join();
}

// Waits until `done` holds, at most `limit`; true when it held.
template <typename Done> bool wait_until(Done done, std::chrono::microseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(50us);
    }
    return true;
}

// Taps as the window sends them (the make, then the break for after the
// turn), each arriving mid-turn: after the loop looked at its flag, while
// it draws, before it goes idle.  The loop must still see every press: its
// next idle call returns at once and does not count as a whole turn, so the
// break waits until the loop has looked again.
TEST_F(Kbc, EveryTapThatArrivesMidTurnIsSeen)
{
    constexpr int kTaps = 200;
    constexpr std::uint8_t kMake = 0x39;
    constexpr std::uint8_t kBreak = 0xB9;
    std::atomic<int> turns_ready {0}; // turns in which the loop waits for a tap
    std::atomic<int> seen {0};
    kbc::key = 0;
    std::thread program([&] {
        while (kbc::esc == 0) {
            // The part of the frame drawn before the keys are looked at.  It
            // ends early once the break came: a break let through too soon
            // then always beats the look at the flag.
            wait_until([&] { return kbc::key == kBreak; }, 5000us);
            if (kbc::space != 0) {
                ++seen;
                kbc::space = 0;
            }
            // The rest of the frame, during which the next tap comes: the loop
            // has looked at its flags and is not yet idle.
            if (kbc::key != kMake) {
                const std::uint8_t before = kbc::key;
                turns_ready.fetch_add(1);
                wait_until([&] { return kbc::key != before; }, 10s);
            }
            kbc::idle_until_key();
        }
    });
    const Bytes make {kMake};
    const Bytes brk {kBreak};
    for (int tap = 0; tap < kTaps; ++tap) {
        ASSERT_TRUE(wait_until([&] { return turns_ready.load() > tap; }, 10s));
        pc::keyboard_send(make.data(), make.size());
        pc::keyboard_send_after_turn(brk.data(), brk.size());
    }
    ASSERT_TRUE(wait_until([&] { return turns_ready.load() > kTaps; }, 10s));
    deliver({0x01});
    program.join();
    EXPECT_EQ(seen.load(), kTaps);
}

// With the display closed, every turn of a polling loop gets an Esc make.
TEST_F(Kbc, AClosedDisplayHoldsEscForThePollingLoop)
{
    pc::keyboard_close();
    int turns = 0;
    while (kbc::esc == 0 && turns < 1000) {
        kbc::idle_until_key();
        ++turns;
    }
    EXPECT_EQ(kbc::esc, 1);
    EXPECT_LT(turns, 5);
}

TEST_F(Kbc, ClearingTwiceOrAtTheEndGivesTheVectorBackOnce)
{
    kbc::clear_new_int9();
    kbc::clear_new_int9();
    EXPECT_EQ(getvect(9), bios_);
    EXPECT_EQ(kbc::old_int9, bios_);
    kbc::set_new_int9();
    EXPECT_EQ(getvect(9), &kbc::new_int9);
}

} // namespace
} // namespace celkit::test
