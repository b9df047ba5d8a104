// A temporary folder for one test, removed with everything in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace celkit::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // path() / name
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The names in the folder, sorted (to see that nothing was left behind).
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

// Writes `bytes` to `path`, replacing it.
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The whole content of `path`; empty when it cannot be read.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

} // namespace celkit::test
