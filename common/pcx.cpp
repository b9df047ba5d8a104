#include "common/pcx.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/pixcore.h"
#include "platform/dac.h"
#include "platform/svgakit.h"
#include "svga/extsvga_error.h"

namespace {

constexpr std::int32_t kScreenPixels = 640 * 480;
constexpr long kDataOffset = 128;
constexpr long kPaletteBytes = 768;
constexpr std::uint32_t kBankBytes = 65536;
constexpr std::size_t kReadBytes = 65536;

// The bytes of an open file from its current position, in pieces; past the
// end every byte is 255, as fgetc's EOF stored in a byte is.
class ByteSource {
public:
    explicit ByteSource(std::FILE* file) : file_(file), buffer_(new uchar[kReadBytes]) { }

    uchar next()
    {
        if (pos_ == length_ && !refill()) [[unlikely]] {
            return 0xFF;
        }
        return buffer_[pos_++];
    }

private:
    bool refill()
    {
        length_ = end_ ? 0 : std::fread(buffer_.get(), 1, kReadBytes, file_);
        end_ = length_ == 0;
        pos_ = 0;
        return !end_;
    }

    std::FILE* file_ = nullptr;
    std::unique_ptr<uchar[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t length_ = 0;
    bool end_ = false;
};

// Loads the colour table from the last 768 bytes of `file`, each shifted
// right by two, in one call of the video BIOS's block set.  A file shorter
// than 768 bytes gives what it has from its start; the rest stays 0.
void load_colours(std::FILE* file)
{
    uchar table[kPaletteBytes] = {};
    if (std::fseek(file, -kPaletteBytes, SEEK_END) != 0) {
        std::rewind(file); // the seek fails and the position stays at 0
    }
    const std::size_t got = std::fread(table, 1, sizeof table, file);
    for (std::size_t i = 0; i < got; ++i) {
        table[i] = static_cast<uchar>(table[i] >> 2);
    }
    pc::dac_set_block(0, 256, table);
}

} // namespace

void LoadPutPcx(const char* filename)
{
    std::FILE* file = std::fopen(filename, "rb");
    if (file == nullptr) {
        std::fprintf(
            stderr, "grabcel: %s: cannot open the picture: %s\n", filename, std::strerror(errno));
        Error("jvnkjdfnjs");
    }
    std::int16_t bank_num = 0;
    setBank(0);
    std::int32_t counter = kScreenPixels;
    std::uint32_t bc = 0;
    load_colours(file);
    std::fseek(file, kDataOffset, SEEK_SET);
    ByteSource in(file);
    while (counter > 0) {
        const uchar byte = in.next();
        std::int16_t rc = 1;
        uchar data = byte;
        if ((byte & 0xC0) == 0xC0) {
            rc = static_cast<std::int16_t>(byte & 0x3F);
            data = in.next();
        }
        const auto run = static_cast<std::uint32_t>(rc);
        if (bc + run <= kBankBytes - 1) {
            std::memset(pc::window() + bc, data, run);
            bc += run;
        } else {
            // The run reaches the bank's end: the rest goes on in the next.
            const std::uint32_t overflow = bc + run - kBankBytes;
            std::memset(pc::window() + bc, data, run - overflow);
            bank_num = static_cast<std::int16_t>(bank_num + 1);
            setBank(bank_num);
            std::memset(pc::window(), data, overflow);
            bc = overflow;
        }
        counter -= rc;
    }
    std::fclose(file);
}
