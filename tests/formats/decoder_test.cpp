// The PCX decoder: run-length code, sizes, size header, palette, refusals,
// and the bounds of the data area and of the output.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "svga/pcx2mem.h"
#include "tests/support/pcx_fixture.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One row of the run-length table: `data` is the coded input and `pixels` the exact bytes it must
// expand to. `name` also becomes part of the test's name, so it must be unique in the suite and
// use only characters that GoogleTest accepts there.
struct ExpandCase {
    const char* name;
    Bytes data;
    Bytes pixels;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ExpandCase. A failing case is then printed by its name.
void PrintTo(const ExpandCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExpandTest : public ::testing::TestWithParam<ExpandCase> { };

// The data area is expanded into a heap buffer of exactly its size, so any
// read beyond it shows under the address sanitizer.
TEST_P(ExpandTest, ExpandsDataArea)
{
    const ExpandCase& c = GetParam();
    const auto data = std::make_unique<uchar[]>(c.data.size());
    std::copy(c.data.begin(), c.data.end(), data.get());
    // The longest expansion in the table is 63 bytes, so 64 leaves at least one 0xEE byte behind
    // it and `out[n]` below stays inside the vector. A case with a longer expansion needs a larger
    // buffer here.
    Bytes out(64, 0xEE);
    const std::size_t n = pcx_expand(data.get(), c.data.size(), out.data(), out.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(n)), c.pixels);
    EXPECT_EQ(out[n], 0xEE) << "nothing written past the expansion";
}

// A byte of 0xC0 or more is a run whose low six bits are the count, so 0xC3 0x07 gives three 7s,
// while 0xBF is still a literal. A pixel such as 0xD5 can therefore be coded only as a run of one,
// 0xC1 0xD5. A run byte with no value byte after it writes nothing.
INSTANTIATE_TEST_SUITE_P(RunLengthCode, ExpandTest,
    ::testing::Values(ExpandCase {"RunOfThree", {0xC3, 0x07}, {7, 7, 7}},
        ExpandCase {"RunOfNoneConsumesValue", {0xC0, 0x07, 0x09}, {9}},
        ExpandCase {"RunOfOneHighValue", {0xC1, 0xD5}, {0xD5}},
        ExpandCase {"Literal", {0x41}, {0x41}},
        ExpandCase {"LiteralJustBelowRunMark", {0xBF, 0x00}, {0xBF, 0x00}},
        ExpandCase {"LongestRun", {0xFF, 0x02}, Bytes(63, 2)},
        ExpandCase {"TrailingRunByteWritesNothing", {0x05, 0xC4}, {5}},
        ExpandCase {"OnlyARunByte", {0xC9}, {}}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(Expand, EveryRunCountWritesExactlyItsPixels)
{
    // With room to spare (the unchecked loop) and with a buffer of exactly
    // the expansion's size (the bounded one).
    for (std::size_t count = 0; count <= 63; ++count) {
        // The literal 0x11 after the run shows that exactly one value byte was consumed and that
        // writing resumed right after the run, even for a count of 0.
        const Bytes data = {static_cast<std::uint8_t>(0xC0 | count), 0x5A, 0x11};
        Bytes expected(count, 0x5A);
        expected.push_back(0x11);
        for (const std::size_t room : {std::size_t {200}, count + 1}) {
            // One byte more than the decoder is told about. When `room` is count + 1, that extra
            // byte is the one checked last, so a write beyond the limit shows up as a lost 0xEE.
            Bytes out(room + 1, 0xEE);
            ASSERT_EQ(pcx_expand(data.data(), data.size(), out.data(), room), count + 1);
            EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(count + 1)), expected)
                << count;
            EXPECT_EQ(out[count + 1], 0xEE) << count;
        }
    }
}

TEST(Expand, CutAtOutputEnd)
{
    // Unlimited, this would give nine bytes: five 3s, one 4 and three 8s. The limit of 6 is used
    // up by the first two codes, so the last run finds no room and the seventh byte keeps its 0.
    const Bytes data = {0xC5, 0x03, 0x04, 0xC3, 0x08};
    Bytes out(7, 0);
    EXPECT_EQ(pcx_expand(data.data(), data.size(), out.data(), 6), 6u);
    EXPECT_EQ(out, (Bytes {3, 3, 3, 3, 3, 4, 0}));
}

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PcxToMem2 stores the picture's sizes in these globals, so without the reset they would
        // carry over from one test to the next.
        Sprite_xsize = 0;
        Sprite_ysize = 0;
        buf = std::make_unique<uchar[]>(kPictureBufferBytes);
        // 0xEE marks bytes the decoder has not written; tests rely on it to show where output ends
        // or that a refused file left the buffers alone.
        std::fill_n(buf.get(), kPictureBufferBytes, 0xEE);
        std::fill_n(pal, kPaletteBytes, 0xEE);
    }
    // Writes the bytes into the test's own folder and returns the path. The default name is
    // shared, so a later call without a name replaces the earlier file.
    std::string file(const Bytes& bytes, const char* name = "in.pcx")
    {
        write_bytes(dir / name, bytes);
        return (dir / name).string();
    }
    Bytes pixels(std::size_t from, std::size_t n) const
    {
        return Bytes(buf.get() + from, buf.get() + from + n);
    }

    TempDir dir;
    std::unique_ptr<uchar[]> buf;
    uchar pal[kPaletteBytes] = {};
    PcxReport report;
};

TEST_F(DecoderTest, CutoutSizesAndPixels)
{
    const PcxPicture picture = pattern_picture(40, 20, 3, 10, 0);
    ASSERT_EQ(PcxToMem2(file(pcx_file_bytes(picture)).c_str(), buf.get(), pal, &report), 1);
    EXPECT_EQ(Sprite_xsize, 40);
    EXPECT_EQ(Sprite_ysize, 20);
    EXPECT_EQ(report.pixel_bytes, 800u);
    EXPECT_EQ(pixels(0, 800), picture.pixels);
    EXPECT_EQ(buf[800], 0xEE);
}

TEST_F(DecoderTest, RunsCarryOverRows)
{
    // A 4 x 2 cutout coded as one run of 6 and two literals.
    const std::string name = file(raw_pcx(PcxEdges {0, 0, 3, 1}, {0xC6, 0x11, 0x22, 0x33}));
    ASSERT_EQ(PcxToMem2(name.c_str(), buf.get(), pal), 1);
    // The run of 6 fills row 0 and the first two pixels of row 1: the decoder treats the data as
    // one stream and does not stop at row ends.
    EXPECT_EQ(pixels(0, 8), (Bytes {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x22, 0x33}));
}

TEST_F(DecoderTest, PadBytesStayInOutput)
{
    PcxPicture picture = pattern_picture(33, 5);
    picture.bytes_per_line = 34;
    ASSERT_EQ(PcxToMem2(file(pcx_file_bytes(picture)).c_str(), buf.get(), pal, &report), 1);
    EXPECT_EQ(Sprite_xsize, 33);
    EXPECT_EQ(report.pixel_bytes, 34u * 5);
    EXPECT_EQ(buf[33], 0) << "pad byte of row 0";
    // The output has 34 bytes per row but `picture.pixels` has 33, so row 1 starts at index 34 in
    // one and 33 in the other.
    EXPECT_EQ(buf[34], picture.pixels[33]) << "row 1 starts after the pad";
}

TEST_F(DecoderTest, PaletteShiftedAsSignedBytes)
{
    auto palette = distinct_palette();
    palette[0] = 0xFC;
    palette[1] = 0x80;
    palette[2] = 0x7C;
    palette[767] = 0x04;
    const std::string name = file(raw_pcx(PcxEdges {0, 0, 0, 0}, {0x01}, palette));
    ASSERT_EQ(PcxToMem(name.c_str(), buf.get(), pal, 1), 1);
    // The shift keeps the sign: 0xFC is -4, which becomes -1 or 0xFF, and 0x80 is -128, which
    // becomes -32 or 0xE0. Values below 0x80 are simply divided by 4, as 0x7C (124) gives 31.
    EXPECT_EQ(pal[0], 0xFF);
    EXPECT_EQ(pal[1], 0xE0);
    EXPECT_EQ(pal[2], 0x1F);
    EXPECT_EQ(pal[767], 0x01);
    EXPECT_EQ(pal[3 * 100], 100 >> 2);
}

TEST_F(DecoderTest, SizeHeaderForOpZero)
{
    struct Case {
        std::uint16_t width;
        std::uint8_t byte0, byte1;
    };
    // The width is split over two bytes, the first holding at most 255 and the second the rest:
    // 300 is 255 + 45, and 256 is 255 + 1. The height follows as the third byte, here 20 for rows
    // 0 to 19, and pixels start at offset 3.
    for (const Case c :
        {Case {300, 255, 45}, Case {255, 255, 0}, Case {256, 255, 1}, Case {40, 40, 0}}) {
        const std::string name = file(
            raw_pcx(PcxEdges {0, 0, static_cast<std::uint16_t>(c.width - 1), 19}, {0x41, 0x42}));
        ASSERT_EQ(PcxToMem(name.c_str(), buf.get(), pal, 0), 1);
        EXPECT_EQ(pixels(0, 5), (Bytes {c.byte0, c.byte1, 20, 0x41, 0x42})) << "width " << c.width;
    }
    EXPECT_EQ(Sprite_xsize, 0) << "PcxToMem leaves the globals alone";
}

TEST_F(DecoderTest, MarkerByteNotExamined)
{
    // The last argument replaces the byte in front of the palette, normally 0x0C. The palette is
    // located by its distance from the end of the file, so that byte's value does not matter.
    const std::string name
        = file(raw_pcx(PcxEdges {0, 0, 1, 0}, {0x05, 0x06}, distinct_palette(), 0x99));
    EXPECT_EQ(PcxToMem2(name.c_str(), buf.get(), pal), 1);
    EXPECT_EQ(pixels(0, 2), (Bytes {5, 6}));
}

TEST_F(DecoderTest, FileWithoutPaletteTrailerTakesLast768Bytes)
{
    // 900 bytes: a header, 772 data bytes of value 1, no 0x0C marker.
    Bytes bytes = raw_pcx(PcxEdges {0, 0, 2, 0}, {}, distinct_palette());
    // Cuts the file back to its header, dropping the marker and palette, before the plain data
    // bytes are appended.
    bytes.resize(128);
    bytes.insert(bytes.end(), 772, 0x01);
    ASSERT_EQ(PcxToMem2(file(bytes).c_str(), buf.get(), pal, &report), 1);
    // The data area is 772 - 769 = 3 bytes. The palette is made of the last 768 data bytes, and 1
    // >> 2 is 0, which still differs from the 0xEE fill.
    EXPECT_EQ(report.pixel_bytes, 3u) << "the last 769 bytes are left out of the data area";
    EXPECT_EQ(pal[0], 0x00);
    EXPECT_EQ(pal[767], 0x00);
}

TEST_F(DecoderTest, RefusedBeforeHeaderTouchesNothing)
{
    Bytes not_pcx = raw_pcx(PcxEdges {0, 0, 9, 9}, Bytes(10, 1));
    not_pcx[0] = 0x41;
    // A value other than the 0 from SetUp, so that a stored size of any other value would be
    // noticed.
    Sprite_xsize = 7;
    for (const std::string& name :
        {file(not_pcx), (dir / "missing.pcx").string(), file({}, "empty.pcx")}) {
        EXPECT_EQ(PcxToMem2(name.c_str(), buf.get(), pal, &report), -1) << name;
        EXPECT_EQ(Sprite_xsize, 7);
        EXPECT_EQ(buf[0], 0xEE);
        EXPECT_EQ(pal[0], 0xEE);
    }
    // The report still describes the last file of the loop, the empty one, so the order of that
    // list matters. The other file is decoded again below to get its own message.
    EXPECT_EQ(describe(report).why(), "not a PCX file: the file is empty");
    PcxToMem2(file(not_pcx).c_str(), buf.get(), pal, &report);
    EXPECT_EQ(describe(report).why(), "not a PCX file: first byte is 0x41, not 0x0A");
}

TEST_F(DecoderTest, FileOf897BytesRefusedAfterSizesStored)
{
    // With no data the file is 128 + 769 = 897 bytes, one short of the minimum. Columns 10 to 49
    // give the width 40, stored although the call returns -1.
    const std::string name = file(raw_pcx(PcxEdges {10, 0, 49, 19}, {}));
    EXPECT_EQ(PcxToMem2(name.c_str(), buf.get(), pal, &report), -1);
    EXPECT_EQ(Sprite_xsize, 40);
    EXPECT_EQ(Sprite_ysize, 20);
    EXPECT_EQ(pal[0], 0xEE);
    EXPECT_EQ(describe(report).why(), "too short for a PCX file: 897 bytes, needs more than 897");
    EXPECT_EQ(PcxToMem(name.c_str(), buf.get(), pal, 0), -1);
    EXPECT_EQ(pixels(0, 4), (Bytes {40, 0, 20, 0xEE}))
        << "the size header is written before the refusal";
}

TEST_F(DecoderTest, PaletteAloneTakesAndRefusesWhatPcxToMemDoes)
{
    Bytes not_pcx = raw_pcx(PcxEdges {0, 0, 9, 9}, Bytes(10, 1));
    not_pcx[0] = 0x41;
    const std::vector<std::string> names = {file(pcx_file_bytes(pattern_picture(640, 480))),
        file(not_pcx), (dir / "missing.pcx").string(), file({}, "empty.pcx"),
        file(raw_pcx(PcxEdges {10, 0, 49, 19}, {}))};
    for (const std::string& name : names) {
        uchar want[kPaletteBytes];
        // Both palettes start with the same fill, so the comparison also covers bytes that neither
        // call writes.
        std::memset(want, 0xEE, sizeof want);
        PcxReport full;
        const int16_t result = PcxToMem(name.c_str(), buf.get(), want, 1, &full);
        std::memset(pal, 0xEE, sizeof pal);
        // PcxPalette must leave the global as it is, which the last check of the loop confirms.
        Sprite_xsize = 7;
        EXPECT_EQ(PcxPalette(name.c_str(), pal, &report), result) << name;
        EXPECT_EQ(report.status, full.status) << name;
        EXPECT_EQ(Bytes(pal, pal + kPaletteBytes), Bytes(want, want + kPaletteBytes)) << name;
        EXPECT_EQ(report.pixel_bytes, 0u) << name;
        EXPECT_EQ(Sprite_xsize, 7) << name;
    }
}

TEST_F(DecoderTest, DataAreaLongerThan65535ExpandedWhole)
{
    // 200 x 200, every pixel 0xC0 or above: each is a two-byte run of one.
    PcxPicture picture = pattern_picture(200, 200);
    for (auto& p : picture.pixels) {
        p = static_cast<uchar>(0xC0 | (p & 0x3F));
    }
    const Bytes bytes = pcx_file_bytes(picture);
    // Checks the input itself: the data area must really exceed 65535 bytes, or the test would
    // prove nothing about long ones.
    ASSERT_GT(bytes.size(), 65535u + 897);
    ASSERT_EQ(PcxToMem2(file(bytes).c_str(), buf.get(), pal, &report), 1);
    EXPECT_EQ(report.pixel_bytes, 40000u);
    EXPECT_EQ(pixels(0, 40000), picture.pixels);
}

TEST_F(DecoderTest, RunByteOnPieceBoundaryTakesValueFromNextPiece)
{
    // 32767 empty runs fill the first 65534 data bytes; the run byte at 65535
    // is the last byte of the first 64 KiB piece read.
    Bytes data;
    for (int i = 0; i < 32767; ++i) {
        data.insert(data.end(), {0xC0, 0x00});
    }
    data.insert(data.end(), {0xC5, 0x09, 0x01});
    ASSERT_EQ(
        PcxToMem2(file(raw_pcx(PcxEdges {0, 0, 5, 0}, data)).c_str(), buf.get(), pal, &report), 1);
    // The empty runs write nothing, so the output begins with the five 9s.
    EXPECT_EQ(pixels(0, 6), (Bytes {9, 9, 9, 9, 9, 1}));
}

TEST_F(DecoderTest, ExpansionCutAtBufferEnd)
{
    // A whole 640 x 480 picture: only its first 65535 bytes fit, the palette
    // still arrives.  The output buffer is exactly 65535 bytes long.
    const PcxPicture picture = pattern_picture(640, 480);
    const std::string name = file(pcx_file_bytes(picture));
    ASSERT_EQ(PcxToMem(name.c_str(), buf.get(), pal, 1, &report), 1);
    EXPECT_TRUE(report.output_full);
    EXPECT_EQ(report.pixel_bytes, kPictureBufferBytes);
    EXPECT_EQ(pixels(0, kPictureBufferBytes),
        Bytes(picture.pixels.begin(), picture.pixels.begin() + 65535));
    // Entry 1 starts at byte 3; its 0 replaces the 0xEE fill, showing that the palette was read
    // although the pixels were cut.
    EXPECT_EQ(pal[3], 1 >> 2);
    ASSERT_EQ(PcxToMem(name.c_str(), buf.get(), pal, 0, &report), 1);
    // The size header takes three bytes of the same buffer, leaving 65532 for pixels.
    EXPECT_EQ(report.pixel_bytes, kPictureBufferBytes - 3);
    // 640 - 255 is 385, or 0x181, and 480 is 0x1E0; only the low bytes 0x81 and 0xE0 fit in the
    // header.
    EXPECT_EQ(pixels(0, 3), (Bytes {255, 0x81, 0xE0}));
}

TEST_F(DecoderTest, SizesWrapIn16Bits)
{
    // xmax below xmin: 5 - 10 + 1 wraps to 65532, read as -4.
    ASSERT_EQ(
        PcxToMem2(file(raw_pcx(PcxEdges {10, 0, 5, 0}, {1})).c_str(), buf.get(), pal, &report), 1);
    // The report holds the width unsigned, while the global holds the same 16 bits as a signed
    // number. Such a size does not make the decoder refuse the file.
    EXPECT_EQ(report.width, 65532);
    EXPECT_EQ(Sprite_xsize, -4);
    ASSERT_EQ(PcxToMem2(file(raw_pcx(PcxEdges {0, 0, 65535, 0}, {1})).c_str(), buf.get(), pal), 1);
    EXPECT_EQ(Sprite_xsize, 0) << "0 to 65535 is 65536 wide, 0 in 16 bits";
}

} // namespace
} // namespace celkit::test
