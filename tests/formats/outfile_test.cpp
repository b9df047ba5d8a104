// OutFile: a target replaced only when complete; links, devices and every
// failure path.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "fileio/outfile.h"
#include "svga/extsvga_image.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

bool write_and_commit(const fs::path& path, const Bytes& bytes, std::string* error = nullptr)
{
    OutFile out;
    const bool ok
        = out.open(path.string()) && out.write(bytes.data(), bytes.size()) && out.commit();
    if (error) {
        *error = out.error();
    }
    return ok;
}

TEST(OutFile, CreatesAndReplacesKeepingPermissions)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(write_and_commit(dir / "a", {1, 2, 3}));
    EXPECT_EQ(testsupport::read_bytes(dir / "a"), (Bytes {1, 2, 3}));
    ::chmod((dir / "a").c_str(), 0640);
    ASSERT_TRUE(write_and_commit(dir / "a", {4}));
    EXPECT_EQ(testsupport::read_bytes(dir / "a"), (Bytes {4}));
    struct stat st { };
    ::stat((dir / "a").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"a"}));
}

TEST(OutFile, LongestFileName)
{
    testsupport::TempDir dir;
    const std::string name(255, 'n');
    ASSERT_TRUE(write_and_commit(dir / name, {1}));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {name}));
}

TEST(OutFile, LargeWritesGoThrough)
{
    testsupport::TempDir dir;
    Bytes big(300000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<std::uint8_t>(i * 31);
    }
    OutFile out;
    ASSERT_TRUE(out.open((dir / "big").string()));
    ASSERT_TRUE(out.write(big.data(), 10));
    ASSERT_TRUE(out.write(big.data() + 10, big.size() - 10));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(testsupport::read_bytes(dir / "big"), big);
}

TEST(OutFile, UncommittedLeavesTargetAsItWas)
{
    testsupport::TempDir dir;
    testsupport::write_bytes(dir / "old", {9, 9});
    {
        OutFile out;
        ASSERT_TRUE(out.open((dir / "old").string()));
        ASSERT_TRUE(out.write("xyz", 3));
    }
    {
        OutFile out;
        ASSERT_TRUE(out.open((dir / "new").string()));
    }
    EXPECT_EQ(testsupport::read_bytes(dir / "old"), (Bytes {9, 9}));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"old"}));
}

TEST(OutFile, SymbolicLinkReplacesTheFileItNames)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "real");
    testsupport::write_bytes(dir / "real" / "f", {1});
    fs::create_symlink("real/f", dir / "link");
    fs::create_symlink("link", dir / "link2");
    ASSERT_TRUE(write_and_commit(dir / "link2", {7, 7}));
    EXPECT_TRUE(fs::is_symlink(dir / "link2"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(testsupport::read_bytes(dir / "real" / "f"), (Bytes {7, 7}));
    // A dangling link: the file it names is created.
    fs::create_symlink("real/g", dir / "dangling");
    ASSERT_TRUE(write_and_commit(dir / "dangling", {5}));
    EXPECT_EQ(testsupport::read_bytes(dir / "real" / "g"), (Bytes {5}));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"dangling", "link", "link2", "real"}));
}

TEST(OutFile, Failures)
{
    testsupport::TempDir dir;
    std::string error;
    EXPECT_FALSE(write_and_commit(dir / "no" / "such" / "dir" / "f", {1}, &error));
    EXPECT_EQ(error, "cannot create: No such file or directory");
    EXPECT_FALSE(write_and_commit(dir.path(), {1}, &error));
    EXPECT_EQ(error, "cannot create: Is a directory");
    EXPECT_FALSE(write_and_commit("/dev/full", {1}, &error));
    EXPECT_EQ(error, "cannot write: No space left on device");
    fs::create_symlink("loop", dir / "loop");
    EXPECT_FALSE(write_and_commit(dir / "loop", {1}, &error));
    EXPECT_EQ(error, "cannot create: Too many levels of symbolic links");
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"loop"}));
}

TEST(OutFile, NothingWrittenOnceCommittedOrBeforeOpening)
{
    testsupport::TempDir dir;
    OutFile out;
    EXPECT_FALSE(out.write("a", 1));
    EXPECT_NE(out.error(), "");
    ASSERT_TRUE(out.open((dir / "f").string()));
    ASSERT_TRUE(out.write("ab", 2));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(out.error(), "");
    // A later caller reporting {file, error()} must report a failure.
    EXPECT_FALSE(out.write("c", 1));
    const ConvertResult late((dir / "f").string(), out.error());
    EXPECT_FALSE(late.ok());
    EXPECT_NE(late.what, "");
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(testsupport::read_bytes(dir / "f"), (Bytes {'a', 'b'}));
    // Even a failure without a reason stays a failure.
    EXPECT_FALSE(ConvertResult("f", "").ok());
    EXPECT_TRUE(ConvertResult().ok());
}

TEST(OutFile, DevicesAndPipesWrittenDirectly)
{
    EXPECT_TRUE(write_and_commit("/dev/null", {1, 2}));
    testsupport::TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Bytes got;
    std::thread reader([&] { got = testsupport::read_bytes(fifo); });
    EXPECT_TRUE(write_and_commit(fifo, {3, 4, 5}));
    reader.join();
    EXPECT_EQ(got, (Bytes {3, 4, 5}));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"fifo"}));
}

} // namespace
