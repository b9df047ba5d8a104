#include "svga/pcx2mem.h"

#include "fileio/infile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

int16_t Sprite_xsize = 0;
int16_t Sprite_ysize = 0;

namespace {

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kSizeHeaderBytes = 3;
// The data area is read in pieces of this size: the expansion stops at the
// 65535-byte output, so a whole 640 x 480 picture is never held at once.
constexpr std::size_t kChunkBytes = 64 * 1024;
// A file up to this length is read whole at once: its data area is one
// piece.
constexpr std::size_t kHeldFileBytes = kChunkBytes + kPcxOverheadBytes;

// Writes `count` (at most 63) bytes of `value` with two overlapping stores
// of a fixed size, which the compiler turns into plain moves: a call of the
// library's memset for every run costs more than the run itself.
inline void fill_run(uchar* dst, uchar value, std::size_t count)
{
    if (count < 4) {
        if (count != 0) {
            dst[0] = value;
            dst[count / 2] = value;
            dst[count - 1] = value;
        }
    } else if (count < 8) {
        std::memset(dst, value, 4);
        std::memset(dst + count - 4, value, 4);
    } else if (count < 16) {
        std::memset(dst, value, 8);
        std::memset(dst + count - 8, value, 8);
    } else if (count < 32) {
        std::memset(dst, value, 16);
        std::memset(dst + count - 16, value, 16);
    } else {
        std::memset(dst, value, 32);
        std::memset(dst + count - 32, value, 32);
    }
}

// The tight loop: while a whole run (at most 63 bytes) surely fits and a
// run byte surely has its value, no bounds are tested.  The positions live
// in locals: stores through a uchar pointer may alias any object, so
// positions kept in memory would be reloaded after every pixel.
void expand_unchecked(const uchar*& in, const uchar* stop, uchar*& out, const uchar* end)
{
    const uchar* p = in;
    uchar* o = out;
    while (stop - p >= 2 && end - o >= 63) {
        const uchar b = *p++;
        if (b < 0xC0) {
            *o++ = b;
        } else {
            const std::size_t count = b & 0x3Fu;
            fill_run(o, *p++, count);
            o += count;
        }
    }
    in = p;
    out = o;
}

// Expands the data area piece by piece into a bounded output.
class Expander {
public:
    Expander(uchar* out, std::size_t out_bytes) : begin_(out), pos_(out), end_(out + out_bytes) { }

    // Expands the next piece; a run byte that ends the piece takes its value
    // from the next one.  Returns false once the output is full.
    bool feed(const uchar* in, std::size_t in_bytes);
    std::size_t written() const { return static_cast<std::size_t>(pos_ - begin_); }
    bool full() const { return pos_ == end_; }

private:
    // Writes `count` bytes of `value`, cut at the output's end.
    void put_run(std::size_t count, uchar value);

    uchar* begin_ = nullptr;
    uchar* pos_ = nullptr;
    uchar* end_ = nullptr;
    int pending_count_ = -1; // count of a run byte still waiting for its value
};

void Expander::put_run(std::size_t count, uchar value)
{
    const std::size_t room = static_cast<std::size_t>(end_ - pos_);
    const std::size_t n = count < room ? count : room;
    std::memset(pos_, value, n);
    pos_ += n;
}

bool Expander::feed(const uchar* in, std::size_t in_bytes)
{
    const uchar* p = in;
    const uchar* const stop = in + in_bytes;
    if (pending_count_ >= 0 && p < stop) {
        put_run(static_cast<std::size_t>(pending_count_), *p++);
        pending_count_ = -1;
    }
    expand_unchecked(p, stop, pos_, end_);
    while (p < stop && pos_ < end_) {
        const uchar b = *p++;
        if (b < 0xC0) {
            *pos_++ = b;
        } else if (p == stop) {
            pending_count_ = b & 0x3F;
        } else {
            put_run(b & 0x3Fu, *p++);
        }
    }
    return !full();
}

std::uint16_t le16(const uchar* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

int16_t refuse(PcxReport& report, PcxStatus status, int error_number = 0)
{
    report.status = status;
    report.error_number = error_number;
    return -1;
}

// A read of `file` that gave `got` bytes, fewer than asked: failed (-1, the
// file says why) or ended early.
int16_t refuse_read(PcxReport& report, const InFile& file, long got)
{
    if (got < 0) {
        report.reason = file.error();
        return refuse(report, PcxStatus::read_failed, errno);
    }
    return refuse(report, PcxStatus::read_failed, 0);
}

// The three bytes in front of the pixels when PcxToMem is called with op 0.
void write_size_header(uchar* buf, std::uint16_t width, std::uint16_t height)
{
    buf[0] = static_cast<uchar>(width <= 255 ? width : 255);
    buf[1] = static_cast<uchar>(width <= 255 ? 0 : (width - 255) & 0xFF);
    buf[2] = static_cast<uchar>(height & 0xFF);
}

// Expands the data area of `file` ([128, L - 769)) into `expander`.
int16_t expand_data_area(const InFile& file, PcxReport& report, Expander& expander)
{
    const std::uint64_t data_bytes = report.file_bytes - kPcxOverheadBytes;
    const std::size_t chunk_bytes
        = data_bytes < kChunkBytes ? static_cast<std::size_t>(data_bytes) : kChunkBytes;
    std::unique_ptr<uchar[]> scratch(new (std::nothrow) uchar[chunk_bytes]);
    if (!scratch) {
        return refuse(report, PcxStatus::no_memory);
    }
    std::uint64_t done = 0;
    while (done < data_bytes && !expander.full()) {
        const std::uint64_t left = data_bytes - done;
        const std::size_t want = left < chunk_bytes ? static_cast<std::size_t>(left) : chunk_bytes;
        const long got = file.read_at(scratch.get(), want, kHeaderBytes + done);
        if (got != static_cast<long>(want)) {
            return refuse_read(report, file, got);
        }
        expander.feed(scratch.get(), want);
        done += want;
    }
    return 1;
}

// Reads the header: refuses a file whose first byte is not 0x0A, and takes
// the width and height from the edges in 16-bit unsigned arithmetic.
int16_t read_header(const InFile& file, PcxReport& report)
{
    uchar header[kHeaderBytes] = {};
    const long header_got = file.read_at(header, kHeaderBytes, 0);
    if (header_got < 0) {
        return refuse_read(report, file, header_got);
    }
    report.first_byte = header[0];
    report.header_bytes = static_cast<std::uint32_t>(header_got);
    if (header_got == 0 || header[0] != 0x0A) {
        return refuse(report, PcxStatus::not_pcx);
    }
    // Missing header bytes of a tiny file read as 0; such a file is refused
    // for its length anyway.
    report.xmin = le16(header + 4);
    report.ymin = le16(header + 6);
    report.xmax = le16(header + 8);
    report.ymax = le16(header + 10);
    report.bits_per_pixel = header[3];
    report.planes = header[65];
    report.bytes_per_line = le16(header + 66);
    report.width = static_cast<std::uint16_t>(report.xmax - report.xmin + 1);
    report.height = static_cast<std::uint16_t>(report.ymax - report.ymin + 1);
    return 1;
}

// The one decoding routine behind both entry points.
int16_t decode(const char* pcxname, uchar* buf, uchar* palette, bool size_header, bool set_globals,
    PcxReport& report)
{
    report = PcxReport {};
    InFile file(pcxname);
    if (!file.is_open()) {
        report.reason = file.error();
        return refuse(report, PcxStatus::cannot_open, errno);
    }
    // A cutout's header, data and palette in one read; a longer file is
    // read in pieces.
    file.hold_whole(kHeldFileBytes);
    if (read_header(file, report) < 0) {
        return -1;
    }
    if (set_globals) {
        Sprite_xsize = static_cast<int16_t>(report.width);
        Sprite_ysize = static_cast<int16_t>(report.height);
    }
    if (size_header) {
        write_size_header(buf, report.width, report.height);
    }
    const long long length = file.length();
    if (length < 0) {
        return refuse_read(report, file, -1);
    }
    report.file_bytes = static_cast<std::uint64_t>(length);
    if (report.file_bytes <= kPcxOverheadBytes) {
        return refuse(report, PcxStatus::too_short);
    }
    // The marker byte and the palette behind it, in one read.
    uchar trailer[1 + kPaletteBytes];
    const long trailer_got
        = file.read_at(trailer, sizeof trailer, report.file_bytes - sizeof trailer);
    if (trailer_got != static_cast<long>(sizeof trailer)) {
        return refuse_read(report, file, trailer_got);
    }
    report.marker = trailer[0];
    const uchar* const file_palette = trailer + 1;
    if (buf != nullptr) { // no buffer: the palette alone is wanted
        const std::size_t offset = size_header ? kSizeHeaderBytes : 0;
        Expander expander(buf + offset, kPictureBufferBytes - offset);
        if (expand_data_area(file, report, expander) < 0) {
            return -1;
        }
        report.pixel_bytes = static_cast<std::uint32_t>(expander.written());
        report.output_full = expander.full();
    }
    for (std::size_t i = 0; i < kPaletteBytes; ++i) {
        palette[i] = shift_palette_byte(file_palette[i]);
    }
    report.status = PcxStatus::decoded;
    return 1;
}

} // namespace

int16_t PcxToMem(const char* pcxname, uchar* buf, uchar* palette, int16_t op, PcxReport* report)
{
    PcxReport local;
    return decode(pcxname, buf, palette, op == 0, false, report ? *report : local);
}

int16_t PcxToMem2(const char* pcxname, uchar* buf, uchar* palette, PcxReport* report)
{
    PcxReport local;
    return decode(pcxname, buf, palette, false, true, report ? *report : local);
}

int16_t PcxPalette(const char* pcxname, uchar* palette, PcxReport* report)
{
    PcxReport local;
    return decode(pcxname, nullptr, palette, false, false, report ? *report : local);
}

std::size_t pcx_expand(const uchar* data, std::size_t data_bytes, uchar* out, std::size_t out_bytes)
{
    Expander expander(out, out_bytes);
    expander.feed(data, data_bytes);
    return expander.written();
}

namespace {

// The words of describe for a report that did not decode.
std::string refusal_text(const PcxReport& report)
{
    char text[160] = {};
    switch (report.status) {
    case PcxStatus::decoded:
        break;
    case PcxStatus::cannot_open:
        return !report.reason.empty()
            ? report.reason
            : std::string("cannot open: ") + std::strerror(report.error_number);
    case PcxStatus::not_pcx:
        if (report.header_bytes == 0) {
            return "not a PCX file: the file is empty";
        }
        std::snprintf(
            text, sizeof text, "not a PCX file: first byte is 0x%02X, not 0x0A", report.first_byte);
        return text;
    case PcxStatus::too_short:
        std::snprintf(text, sizeof text, "too short for a PCX file: %llu bytes, needs more than %u",
            static_cast<unsigned long long>(report.file_bytes), kPcxOverheadBytes);
        return with_depth(report, text);
    case PcxStatus::no_memory:
        return "not enough memory to read its data area";
    case PcxStatus::read_failed:
        if (!report.reason.empty()) {
            return report.reason;
        }
        return report.error_number
            ? std::string("cannot read: ") + std::strerror(report.error_number)
            : std::string("cannot read: the file ended early");
    }
    return "unknown decoder status";
}

} // namespace

std::string with_depth(const PcxReport& report, const std::string& why)
{
    // Byte 65 (the planes) is the last of the header's fields read here.
    constexpr std::uint32_t kDepthBytes = 66;
    if (report.header_bytes < kDepthBytes || (report.bits_per_pixel == 8 && report.planes == 1)) {
        return why;
    }
    const unsigned planes = report.planes;
    const unsigned bits = report.bits_per_pixel;
    char text[120] = {};
    std::snprintf(text, sizeof text,
        "%u plane%s of %u bit%s (%u-bit colour), not one plane of 8 bits: only 256-colour PCX "
        "files are read (",
        planes, planes == 1 ? "" : "s", bits, bits == 1 ? "" : "s", planes * bits);
    return text + why + ")";
}

celkit::Result describe(const PcxReport& report)
{
    if (report.status == PcxStatus::decoded) {
        return {};
    }
    return celkit::Result::failure(refusal_text(report));
}
