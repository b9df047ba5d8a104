// Running one converter in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/pcxwrite.h"
#include "tests/support/pcx_fixture.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace celkit::test {

using Bytes = std::vector<std::uint8_t>;

class ConverterTest : public ::testing::Test {
protected:
    // Runs `program` with `args` in the folder.
    ProcessResult run(const std::string& program, const std::vector<std::string>& args,
        ProcessOptions options = {});
    // Writes `bytes` as `name` in the folder.
    void put(const std::string& name, const Bytes& bytes);
    void put_picture(const std::string& name, const PcxPicture& picture);
    Bytes get(const std::string& name) const;
    bool exists(const std::string& name) const;

    TempDir dir;
};

// The banner pieces of cutcel and cutreel ("title" "\n\ncopyright" "\ncredit").
std::string banner_apart(const std::string& title);

// A sprite record: sizes then pixels.
Bytes sprite_record(std::int16_t w, std::int16_t h, const Bytes& pixels);

} // namespace celkit::test
