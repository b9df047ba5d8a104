#include "common/pcx.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/pixcore.h"
#include "fileio/infile.h"
#include "platform/dac.h"
#include "platform/svgakit.h"
#include "svga/extsvga_error.h"

namespace {

using pc::kBankBytes;
constexpr auto kScreenPixels = static_cast<std::int32_t>(pc::kPageBytes);
constexpr std::uint64_t kDataOffset = 128;
constexpr long long kPaletteBytes = pc::kDacBytes;
constexpr std::size_t kReadBytes = kBankBytes;
constexpr std::uint32_t kWholeStore = 64; // more than the longest run

// The bytes of a file from `offset` on, read in pieces; past the end every
// byte is 255, as fgetc's EOF stored in a byte is.
class ByteSource {
public:
    ByteSource(const InFile& file, std::uint64_t offset)
        : file_(file), next_offset_(offset), buffer_(new uchar[kReadBytes])
    {
    }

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
        const long got = end_ ? 0 : file_.read_at(buffer_.get(), kReadBytes, next_offset_);
        length_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        end_ = length_ == 0;
        next_offset_ += length_;
        pos_ = 0;
        return !end_;
    }

    const InFile& file_;
    std::uint64_t next_offset_ = 0;
    std::unique_ptr<uchar[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t length_ = 0;
    bool end_ = false;
};

// Loads the colour table from the last 768 bytes of `file`, each shifted
// right by two, in one call of the video BIOS's block set.  A file shorter
// than 768 bytes gives what it has from its start (the seek to 768 bytes
// before its end fails and the position stays at 0); the rest stays 0.
void load_colours(const InFile& file)
{
    uchar table[kPaletteBytes] = {};
    const long long length = file.length();
    const std::uint64_t from
        = length >= kPaletteBytes ? static_cast<std::uint64_t>(length - kPaletteBytes) : 0;
    const long got = file.read_at(table, sizeof table, from);
    for (long i = 0; i < got; ++i) {
        table[i] = static_cast<uchar>(table[i] >> 2);
    }
    pc::dac_set_block(0, 256, table);
}

} // namespace

void LoadPutPcx(const char* filename)
{
    const InFile file(filename);
    if (!file.is_open()) {
        std::fprintf(stderr, "grabcel: %s: %s\n", filename, file.error().c_str());
        Error("jvnkjdfnjs");
    }
    std::int16_t bank_num = 0;
    setBank(0);
    std::int32_t counter = kScreenPixels;
    std::uint32_t bc = 0;
    load_colours(file);
    ByteSource in(file, kDataOffset);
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
            if (counter >= std::int32_t {kWholeStore} && bc + kWholeStore <= kBankBytes) {
                // A run is at most 63 bytes: storing 64 at once is faster
                // than a store of its length, and the bytes past the run
                // are written again by the runs still to come.
                std::memset(pc::window() + bc, data, kWholeStore);
            } else {
                std::memset(pc::window() + bc, data, run);
            }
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
}
