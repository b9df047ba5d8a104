#include "tests/converters/converter_fixture.h"

#include "tests/support/paths.h"

namespace celkit::test {

ProcessResult ConverterTest::run(
    const std::string& program, const std::vector<std::string>& args, ProcessOptions options)
{
    options.cwd = dir.path();
    return run_process(program_path(program), args, options);
}

void ConverterTest::put(const std::string& name, const Bytes& bytes)
{
    write_bytes(dir / name, bytes);
}

void ConverterTest::put_picture(const std::string& name, const PcxPicture& picture)
{
    put(name, pcx_file_bytes(picture));
}

Bytes ConverterTest::get(const std::string& name) const
{
    return read_bytes(dir / name);
}

bool ConverterTest::exists(const std::string& name) const
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(dir / name, ec));
}

std::string banner_apart(const std::string& title)
{
    return title
        + "\n\nCopyright (C) the celkit authors\nWritten by the celkit authors for the celkit "
          "picture toolchain";
}

Bytes sprite_record(std::int16_t w, std::int16_t h, const Bytes& pixels)
{
    Bytes b;
    b.reserve(4 + pixels.size());
    for (const std::int16_t v : {w, h}) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

} // namespace celkit::test
