// The scan-code table shared by key scripts and the window, and the
// window's own key mapping.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/host/usb_keys.h"
#include "platform/scancodes.h"

namespace celkit::test {
namespace {

// Widened to int so that the bytes compare with the plain lists in the tables and print as numbers
// on failure. Only the first `count` bytes are in use.
std::vector<int> bytes_of(pc::ScanBytes b)
{
    return std::vector<int>(b.bytes, b.bytes + b.count);
}

// A break code is the make code with bit 7 set: esc goes from 0x01 to 0x81. For the grey arrows
// the 0xE0 prefix is repeated unchanged and only the second byte gets the bit, so grey_up makes E0
// 48 and breaks E0 C8.
TEST(ScanKeys, NamesGiveTheirMakeAndBreakCodes)
{
    struct Case {
        const char* name;
        std::vector<int> make;
        std::vector<int> release;
    };
    const Case cases[] = {
        {"esc", {0x01}, {0x81}},
        {"_N1", {0x02}, {0x82}},
        {"_N0", {0x0B}, {0x8B}},
        {"plus", {0x0D}, {0x8D}},
        {"_q", {0x10}, {0x90}},
        {"_p", {0x19}, {0x99}},
        {"enter", {0x1C}, {0x9C}},
        {"ctrl", {0x1D}, {0x9D}},
        {"_a", {0x1E}, {0x9E}},
        {"sp_acct", {0x28}, {0xA8}},
        {"acc", {0x29}, {0xA9}},
        {"l_shift", {0x2A}, {0xAA}},
        {"_z", {0x2C}, {0xAC}},
        {"sp_slash", {0x35}, {0xB5}},
        {"r_shift", {0x36}, {0xB6}},
        {"alt", {0x38}, {0xB8}},
        {"space", {0x39}, {0xB9}},
        {"cap", {0x3A}, {0xBA}},
        {"f1", {0x3B}, {0xBB}},
        {"f10", {0x44}, {0xC4}},
        {"home", {0x47}, {0xC7}},
        {"up", {0x48}, {0xC8}},
        {"del", {0x53}, {0xD3}},
        {"f11", {0x57}, {0xD7}},
        {"f12", {0x58}, {0xD8}},
        {"grey_up", {0xE0, 0x48}, {0xE0, 0xC8}},
        {"grey_down", {0xE0, 0x50}, {0xE0, 0xD0}},
        {"grey_left", {0xE0, 0x4B}, {0xE0, 0xCB}},
        {"grey_right", {0xE0, 0x4D}, {0xE0, 0xCD}},
        // The plain names of letters and digits.
        {"a", {0x1E}, {0x9E}},
        {"z", {0x2C}, {0xAC}},
        {"1", {0x02}, {0x82}},
        {"0", {0x0B}, {0x8B}},
    };
    for (const Case& c : cases) {
        const auto key = pc::scan_key_for(c.name);
        // Stops the test here, since the key is dereferenced on the next lines.
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(bytes_of(pc::make_bytes(*key)), c.make) << c.name;
        EXPECT_EQ(bytes_of(pc::break_bytes(*key)), c.release) << c.name;
    }
    // Lookup is exact: "a" is a name but "A" is not, and "ab" must not be taken for the letter it
    // starts with.
    EXPECT_FALSE(pc::scan_key_for("A"));
    EXPECT_FALSE(pc::scan_key_for("ab"));
    EXPECT_FALSE(pc::scan_key_for("ESC"));
    EXPECT_FALSE(pc::scan_key_for(""));
}

TEST(ScanKeys, EveryKeyFlagHasOneNameAndOneCode)
{
    // 79 key flags and the four grey arrows; no two plain names share a code.
    const auto names = pc::scan_key_names();
    EXPECT_EQ(names.size(), 83u);
    std::set<std::string_view> distinct(names.begin(), names.end());
    // The set drops duplicates, so equal sizes mean that no name is listed twice.
    EXPECT_EQ(distinct.size(), names.size());
    std::set<int> codes;
    for (std::string_view name : names) {
        const pc::ScanKey key = *pc::scan_key_for(name);
        EXPECT_GE(key.make, 0x01);
        EXPECT_LE(key.make, 0x58);
        // The extended flag goes into bit 8, above the highest make code allowed here, 0x58. That
        // keeps grey_up (0x148) apart from up (0x48), which share a make byte.
        codes.insert(key.make | (key.extended ? 0x100 : 0));
    }
    EXPECT_EQ(codes.size(), names.size());
}

// One physical key serves two characters and the shift flag tells them apart: '1' and '!' both
// give make code 0x02, the second with shift.
TEST(ScanKeys, CharactersOfTheUsLayout)
{
    struct Case {
        char c;
        int make;
        bool shift;
    };
    const Case cases[] = {
        {'a', 0x1E, false},
        {'A', 0x1E, true},
        {'1', 0x02, false},
        {'!', 0x02, true},
        {'0', 0x0B, false},
        {')', 0x0B, true},
        {'=', 0x0D, false},
        {'+', 0x0D, true},
        {' ', 0x39, false},
        {'\n', 0x1C, false},
        {'\t', 0x0F, false},
        {'~', 0x29, true},
        {'"', 0x28, true},
        {'|', 0x2B, true},
        {'?', 0x35, true},
        {'.', 0x34, false},
    };
    for (const Case& c : cases) {
        const auto typed = pc::key_for_char(c.c);
        ASSERT_TRUE(typed) << c.c;
        EXPECT_EQ(typed->key.make, c.make) << c.c;
        EXPECT_FALSE(typed->key.extended) << c.c;
        EXPECT_EQ(typed->shift, c.shift) << c.c;
    }
    // '\r' has no key although '\n' is Enter. The cast keeps every element a char, which the
    // braced list needs to have a single element type.
    for (char c : {'\0', '\r', '\x7f', static_cast<char>(0xE9)}) {
        // Printed as a number because these characters are not readable in a failure message.
        EXPECT_FALSE(pc::key_for_char(c)) << static_cast<int>(c);
    }
}

// The keys by USB usage, as the window (SDL's scancodes are these numbers)
// and the page send them.
constexpr int kUsbA = 4, kUsbEnter = 40, kUsbEsc = 41, kUsbF12 = 69, kUsbPause = 72;
constexpr int kUsbHome = 74, kUsbRight = 79, kUsbUp = 82, kUsbKpDivide = 84, kUsbKpEnter = 88;
constexpr int kUsbKp8 = 96, kUsbLCtrl = 224, kUsbRCtrl = 228, kUsbRAlt = 230;
using pc::kUsbUsages;

// The pointer must not be null; callers check it first. The count marks how much of the array
// holds real bytes.
std::vector<int> make_of(const pc::KeyBytes* k)
{
    return std::vector<int>(k->make, k->make + k->make_count);
}
std::vector<int> release_of(const pc::KeyBytes* k)
{
    return std::vector<int>(k->release, k->release + k->release_count);
}

// The same make byte can come from two keys that differ only in the prefix: the grey Up (usage 82)
// sends E0 48, keypad 8 (usage 96) sends a bare 48. Right Ctrl and right Alt differ from their
// left-hand codes in the same way. Pause stands apart, with a six-byte make sequence and an empty
// release.
TEST(WindowKeys, GreyKeysRightModifiersAndKeypadSendTheirPrefix)
{
    struct Case {
        int usb;
        std::vector<int> make;
        std::vector<int> release;
    };
    const Case cases[] = {
        {kUsbA, {0x1E}, {0x9E}},
        {kUsbEnter, {0x1C}, {0x9C}},
        {kUsbEsc, {0x01}, {0x81}},
        {kUsbF12, {0x58}, {0xD8}},
        {kUsbHome, {0xE0, 0x47}, {0xE0, 0xC7}},
        {kUsbRight, {0xE0, 0x4D}, {0xE0, 0xCD}},
        {kUsbUp, {0xE0, 0x48}, {0xE0, 0xC8}},
        {kUsbKp8, {0x48}, {0xC8}},
        {kUsbKpDivide, {0xE0, 0x35}, {0xE0, 0xB5}},
        {kUsbKpEnter, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {kUsbLCtrl, {0x1D}, {0x9D}},
        {kUsbRCtrl, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {kUsbRAlt, {0xE0, 0x38}, {0xE0, 0xB8}},
        {kUsbPause, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
    };
    for (const Case& c : cases) {
        const pc::KeyBytes* k = pc::usb_key_bytes(c.usb);
        ASSERT_NE(k, nullptr) << c.usb;
        EXPECT_EQ(make_of(k), c.make) << c.usb;
        EXPECT_EQ(release_of(k), c.release) << c.usb;
    }
    // Usage 0 is inside the range but has no key, while -1 and kUsbUsages lie just outside it at
    // either end. Each must give null, since callers pass on usage numbers as they come.
    EXPECT_EQ(pc::usb_key_bytes(0), nullptr);
    EXPECT_EQ(pc::usb_key_bytes(-1), nullptr);
    EXPECT_EQ(pc::usb_key_bytes(kUsbUsages), nullptr);
}

// Checks one direction only: each script key name needs some window key with exactly the same make
// bytes, but the window may have keys without a name, such as Pause. Whole sequences are compared,
// so keypad 8 cannot stand in for grey_up.
TEST(WindowKeys, EveryNamedKeyCanBePressedInTheWindow)
{
    std::set<std::vector<int>> sent;
    for (int usage = 0; usage < kUsbUsages; ++usage) {
        if (const pc::KeyBytes* k = pc::usb_key_bytes(usage)) {
            sent.insert(make_of(k));
        }
    }
    for (std::string_view name : pc::scan_key_names()) {
        EXPECT_TRUE(sent.count(bytes_of(pc::make_bytes(*pc::scan_key_for(name))))) << name;
    }
}

TEST(WindowKeys, RepeatsSendMakeAgainAndLosingFocusReleasesWhatIsHeld)
{
    using Bytes = std::vector<std::uint8_t>;
    // Remembers which keys are down between calls, and appends its bytes to `out` without clearing
    // it; hence the clear before each new comparison.
    pc::HeldKeys keys;
    Bytes out;
    keys.change(kUsbA, true, out);
    keys.change(kUsbA, true, out); // typematic repeat
    keys.change(kUsbRCtrl, true, out);
    keys.change(kUsbUp, true, out);
    keys.change(kUsbUp, false, out);
    keys.change(kUsbUp, false, out); // up again: it is not down
    keys.change(1, true, out); // no PC key: nothing
    // Traced: A twice gives 1E 1E, right Ctrl E0 1D, Up down and up E0 48 E0 C8. The second
    // release of Up and usage 1 add nothing.
    EXPECT_EQ(out, (Bytes {0x1E, 0x1E, 0xE0, 0x1D, 0xE0, 0x48, 0xE0, 0xC8}));
    out.clear();
    keys.release_all(out);
    // Only A and right Ctrl are still held, as Up was released above. A gets a single break code
    // although its make code went out twice.
    EXPECT_EQ(out, (Bytes {0x9E, 0xE0, 0x9D}));
    out.clear();
    keys.release_all(out);
    // The key-up that arrives after focus was lost must stay silent, because release_all has
    // already marked A as not down.
    keys.change(kUsbA, false, out);
    EXPECT_EQ(out, Bytes {}) << "keys released twice";
    // Pause sends its whole sequence on the way down, so releasing everything afterwards must
    // leave `out` as it was.
    keys.change(kUsbPause, true, out);
    keys.release_all(out);
    EXPECT_EQ(out, (Bytes {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5})) << "Pause has no break bytes";
}

} // namespace
} // namespace celkit::test
