// InFile: a small file read whole in one call reads as the file does; one
// that changed since it was opened is read from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "fileio/infile.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes counting(std::size_t n)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return bytes;
}

// What read_at gives for `n` bytes at `offset`.
Bytes read_at(const InFile& file, std::size_t n, std::uint64_t offset)
{
    Bytes out(n);
    const long got = file.read_at(out.data(), n, offset);
    out.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return out;
}

TEST(InFile, HeldFileReadsAsTheFileDoes)
{
    TempDir dir;
    const Bytes bytes = counting(1000);
    write_bytes(dir / "f", bytes);
    struct Case {
        std::size_t most;
        bool held;
    };
    for (const Case c : {Case {1000, true}, Case {999, false}}) {
        InFile file((dir / "f").c_str());
        ASSERT_TRUE(file.is_open());
        EXPECT_EQ(file.hold_whole(c.most), c.held) << c.most;
        EXPECT_EQ(file.length(), 1000);
        EXPECT_EQ(read_at(file, 10, 0), Bytes(bytes.begin(), bytes.begin() + 10));
        EXPECT_EQ(read_at(file, 769, 231), Bytes(bytes.begin() + 231, bytes.end()));
        // Past the end: what there is, then nothing.
        EXPECT_EQ(read_at(file, 20, 990), Bytes(bytes.begin() + 990, bytes.end()));
        EXPECT_EQ(read_at(file, 5, 1000), Bytes {});
        EXPECT_EQ(read_at(file, 5, 5000), Bytes {});
    }
}

TEST(InFile, FileChangedSinceItWasOpenedIsNotHeld)
{
    TempDir dir;
    const std::filesystem::path path = dir / "f";
    struct Case {
        const char* what;
        std::size_t now_bytes;
    };
    for (const Case c : {Case {"grown", 1200}, Case {"cut short", 300}}) {
        write_bytes(path, counting(1000));
        InFile file(path.c_str());
        ASSERT_TRUE(file.is_open());
        write_bytes(path, counting(c.now_bytes)); // the same file, rewritten
        EXPECT_FALSE(file.hold_whole(1 << 20)) << c.what;
        // Read from the file as it is now, at the length it had when opened.
        EXPECT_EQ(file.length(), 1000) << c.what;
        const Bytes now = counting(c.now_bytes);
        const auto tail
            = static_cast<std::ptrdiff_t>(std::min<std::size_t>(c.now_bytes, 1000) - 100);
        EXPECT_EQ(read_at(file, 900, 100), Bytes(now.begin() + 100, now.begin() + 100 + tail))
            << c.what;
    }
}

} // namespace
} // namespace celkit::test
