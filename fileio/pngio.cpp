#include "fileio/pngio.h"

#include "fileio/png_plain.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::uint32_t kMaxPaletteEntries = 256;
constexpr std::size_t kWindowBytes = 64 * 1024;
// The most pixels read the quick way, held whole (a sheet's bands come from
// the whole picture then).
constexpr std::uint64_t kPlainWholePixels = 1 << 20;

// A PngSource read through a window of kWindowBytes, so that libpng's many
// small reads (a chunk's length and type, four bytes of check sum) cost no
// call each.
class WindowedInput {
public:
    explicit WindowedInput(PngSource& source) : source_(source) { }

    // As PngSource::read_at.
    long read_at(void* dst, std::size_t n, std::uint64_t offset, std::string& error)
    {
        if (offset < window_offset_ || offset + n > window_offset_ + window_size_) {
            if (n >= kWindowBytes) {
                return source_.read_at(dst, n, offset, error);
            }
            if (!window_) {
                window_.reset(new std::uint8_t[kWindowBytes]);
            }
            const long got = source_.read_at(window_.get(), kWindowBytes, offset, error);
            if (got < 0) {
                return got;
            }
            window_offset_ = offset;
            window_size_ = static_cast<std::size_t>(got);
        }
        const std::size_t at = static_cast<std::size_t>(offset - window_offset_);
        const std::size_t got = std::min(n, window_size_ - std::min(at, window_size_));
        if (got > 0) {
            std::memcpy(dst, window_.get() + at, got);
        }
        return static_cast<long>(got);
    }

private:
    PngSource& source_;
    std::unique_ptr<std::uint8_t[]> window_;
    std::uint64_t window_offset_ = 0;
    std::size_t window_size_ = 0;
};

// What libpng's callbacks share with the code around them: the message of
// the error that ended the work; for reading, the input and how far it has
// been read; for writing, the sink.  `io_error` holds the source's or the
// sink's own words when one of them failed.
struct PngContext {
    char message[200] = {};
    std::string io_error;
    WindowedInput* input = nullptr;
    std::uint64_t position = 0;
    ByteSink* sink = nullptr;
};

PngContext& context_of(png_structp png)
{
    return *static_cast<PngContext*>(png_get_error_ptr(png));
}

// libpng's error handler: keeps the message and jumps back to the setjmp of
// the call under way.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    PngContext& context = context_of(png);
    std::snprintf(context.message, sizeof context.message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (an unknown ancillary chunk, a benign oddity) change nothing here.
void on_png_warning(png_structp, png_const_charp) { }

void put_png_bytes(png_structp png, png_bytep data, png_size_t length)
{
    PngContext& context = *static_cast<PngContext*>(png_get_io_ptr(png));
    if (!(*context.sink)(data, length, context.io_error)) {
        png_error(png, "the output failed");
    }
}

void flush_nothing(png_structp) { }

void read_png_bytes(png_structp png, png_bytep data, png_size_t length)
{
    PngContext& context = *static_cast<PngContext*>(png_get_io_ptr(png));
    const long got = context.input->read_at(data, length, context.position, context.io_error);
    if (got < 0) {
        png_error(png, "the input failed");
    }
    if (static_cast<std::size_t>(got) < length) {
        png_error(png, "the file ends in the middle of the picture");
    }
    context.position += length;
}

std::uint32_t big_endian32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
        | (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// The first PLTE chunk, found by walking the chunks up to the first IDAT:
// its entry count and (for at most 256 entries) its bytes; no entries when
// there is none or the walk leaves the file (libpng then says what is
// damaged).  libpng refuses a palette of more than 256 entries with a bare
// "invalid", and cuts one larger than the bit depth can index without a
// word; this lets the refusal say why and the palette be taken whole.
struct PlteChunk {
    std::uint32_t entries = 0;
    std::uint8_t data[3 * kMaxPaletteEntries] = {};
};

// Whether the chunk of `length` data bytes at `at` lies wholly in the file.
bool chunk_in_file(WindowedInput& input, std::uint64_t at, std::uint32_t length, std::string& error)
{
    std::uint8_t last = 0;
    return input.read_at(&last, 1, at + 11 + length, error) == 1;
}

// find_plte's walk; false only when the input cannot be read.
bool find_plte(WindowedInput& input, PlteChunk& plte, std::string& error)
{
    std::uint64_t at = kSignatureBytes;
    for (;;) {
        std::uint8_t head[8] = {};
        const long got = input.read_at(head, sizeof head, at, error);
        if (got < 0) {
            return false;
        }
        const std::uint32_t length = big_endian32(head);
        if (got < 8 || std::memcmp(head + 4, "IDAT", 4) == 0
            || !chunk_in_file(input, at, length, error)) {
            return error.empty();
        }
        if (std::memcmp(head + 4, "PLTE", 4) == 0) {
            plte.entries = length / 3;
            return plte.entries > kMaxPaletteEntries
                || input.read_at(plte.data, 3 * plte.entries, at + 8, error) >= 0;
        }
        at += 12 + static_cast<std::uint64_t>(length);
    }
}

// Why a picture of colour type `colour_type` is not taken, or nullptr when it
// is indexed.
const char* not_indexed(int colour_type)
{
    switch (colour_type) {
    case PNG_COLOR_TYPE_PALETTE:
        return nullptr;
    case PNG_COLOR_TYPE_GRAY:
        return "greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "greyscale with alpha";
    case PNG_COLOR_TYPE_RGB:
        return "truecolour";
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return "truecolour with alpha";
    default:
        return "unknown colour type";
    }
}

// Owns libpng's read or write structures.
class PngHandle {
public:
    enum class Use { read, write };

    PngHandle(Use use, PngContext& context) : reading_(use == Use::read)
    {
        png_ = reading_
            ? png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, on_png_error, on_png_warning)
            : png_create_write_struct(
                PNG_LIBPNG_VER_STRING, &context, on_png_error, on_png_warning);
        info_ = png_ != nullptr ? png_create_info_struct(png_) : nullptr;
    }
    ~PngHandle()
    {
        if (reading_) {
            png_destroy_read_struct(&png_, &info_, nullptr);
        } else {
            png_destroy_write_struct(&png_, &info_);
        }
    }
    PngHandle(const PngHandle&) = delete;
    PngHandle& operator=(const PngHandle&) = delete;

    bool ok() const { return info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    bool reading_ = false;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// The libpng calls themselves.  Every object with a destructor lives in the
// caller, so libpng's longjmp skips none.

bool write_header_with(const PngHandle& handle, const PngPicture& picture, int compression_level,
    const png_color* palette, const png_byte* alpha)
{
    png_structp png = handle.png();
    png_infop info = handle.info();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, png_get_error_ptr(png), put_png_bytes, flush_nothing);
    png_set_compression_level(png, compression_level);
    const bool indexed = picture.kind == PngPicture::Kind::indexed;
    png_set_IHDR(png, info, picture.width, picture.height, 8,
        indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        // Palette pictures compress best unfiltered, as libpng advises.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_PLTE(png, info, palette, static_cast<int>(picture.palette.size()));
        if (picture.transparent_index == 0) {
            png_set_tRNS(png, info, alpha, 1, nullptr);
        }
    }
    png_write_info(png, info);
    return true;
}

bool write_row_with(const PngHandle& handle, const std::uint8_t* row)
{
    png_structp png = handle.png();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_write_row(png, row);
    return true;
}

bool write_end_with(const PngHandle& handle)
{
    png_structp png = handle.png();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_write_end(png, nullptr);
    return true;
}

// Reads every chunk before the pixels; only from inside a function that has
// set libpng's jump.
void read_info_with(png_structp png, png_infop info)
{
    png_set_read_fn(png, png_get_error_ptr(png), read_png_bytes);
    // The sizes are tested against the caller's limit below; libpng's own
    // limit would refuse a sheet wider than a million pixels with less say.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    // A damaged chunk is refused whatever it holds: libpng would drop an
    // ancillary one (text, time, gamma) with a bad sum without a word.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
    png_read_info(png, info);
}

bool read_header_with(const PngHandle& handle, PngPicture& picture, int& colour_type)
{
    png_structp png = handle.png();
    png_infop info = handle.info();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    read_info_with(png, info);
    colour_type = png_get_color_type(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.bit_depth = png_get_bit_depth(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            picture.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
        }
    }
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    // Only a palette picture's tRNS holds alphas: a truecolour or greyscale
    // one names a colour, and libpng gives no alphas for it.
    if (colour_type == PNG_COLOR_TYPE_PALETTE
        && png_get_tRNS(png, info, &alpha, &alpha_count, nullptr) != 0 && alpha != nullptr) {
        for (int i = 0; i < alpha_count && picture.transparent_index < 0; ++i) {
            if (alpha[i] == 0) {
                picture.transparent_index = i;
            }
        }
    }
    return true;
}

// Indices unpacked to one a byte, every pass of an interlaced picture
// joined; sets `passes`.
bool start_rows_with(const PngHandle& handle, int& passes)
{
    png_structp png = handle.png();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_packing(png);
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, handle.info());
    return true;
}

// Reads `rows` rows of `width` bytes into `out`, or with `stride` 0 each
// into the same row.  Each pass of `passes` runs over every row.
bool read_rows_with(
    const PngHandle& handle, std::uint8_t* out, std::size_t stride, std::uint32_t rows, int passes)
{
    png_structp png = handle.png();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t row = 0; row < rows; ++row) {
            png_read_row(png, out + row * stride, nullptr);
        }
    }
    return true;
}

bool read_end_with(const PngHandle& handle)
{
    png_structp png = handle.png();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_read_end(png, nullptr);
    return true;
}

// Why a picture of `width` x `height` is past `limit`; a success when it is
// not.
celkit::Result limit_fault(std::uint32_t width, std::uint32_t height, PngLimit limit)
{
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (pixels <= limit.max_pixels) {
        return {};
    }
    char text[200] = {};
    std::snprintf(text, sizeof text, "%u x %u is %llu pixels, more than %llu (%s)", width, height,
        static_cast<unsigned long long>(pixels), static_cast<unsigned long long>(limit.max_pixels),
        limit.what);
    return celkit::Result::failure(text);
}

// Why a decoded header cannot be unpacked; a success when it can.
celkit::Result header_fault(const PngPicture& picture, int colour_type, PngLimit limit)
{
    char text[200] = {};
    if (const char* kind = not_indexed(colour_type)) {
        std::snprintf(text, sizeof text,
            "a %s PNG (colour type %d, %d bits a sample), not indexed: only palette pictures are "
            "read, unless pngcel --quantise reduces it to a palette",
            kind, colour_type, picture.bit_depth);
        return celkit::Result::failure(text);
    }
    return limit_fault(picture.width, picture.height, limit);
}

// Why `input` is not a PNG, from its first bytes; a success when it starts
// with the PNG signature.
celkit::Result signature_fault(WindowedInput& input, std::string& error)
{
    std::uint8_t signature[kSignatureBytes] = {};
    const long got = input.read_at(signature, sizeof signature, 0, error);
    if (got < 0) {
        return celkit::Result::failure(error);
    }
    if (got < static_cast<long>(kSignatureBytes)
        || png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
        return celkit::Result::failure("not a PNG file (no PNG signature)");
    }
    return {};
}

// Why the last libpng call of a reader failed: the source's words, or
// libpng's.
celkit::Result read_failure(const PngContext& context)
{
    return celkit::Result::failure(context.io_error.empty()
            ? std::string("damaged PNG: ") + context.message
            : context.io_error);
}

// A buffer of `bytes` bytes, left unwritten, so that only the pages the
// decoder reaches take memory; empty when there is not that much.
std::unique_ptr<std::uint8_t[]> unwritten_bytes(std::size_t bytes)
{
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]);
}

celkit::Result out_of_memory(std::size_t bytes)
{
    return celkit::Result::failure(
        "cannot decode PNG: out of memory for " + std::to_string(bytes) + " bytes of rows");
}

// Reads `source` the quick way (png_plain) when it is a plain picture of at
// most kPlainWholePixels, no larger than `limit` and no larger a file than
// that reads; false, `picture` left to be read again, when not.
bool read_plain_png(PngSource& source, PngLimit limit, PngPicture& picture)
{
    limit.max_pixels = std::min(limit.max_pixels, kPlainWholePixels);
    const std::unique_ptr<std::uint8_t[]> bytes = unwritten_bytes(kPlainPngMaxBytes + 1);
    std::string error;
    const long got = bytes ? source.read_at(bytes.get(), kPlainPngMaxBytes + 1, 0, error) : -1;
    return got >= 0 && static_cast<std::size_t>(got) <= kPlainPngMaxBytes
        && decode_plain_png(bytes.get(), static_cast<std::size_t>(got), limit, picture);
}

// Sets libpng to give every colour type as 8-bit RGBA, and reads the
// header into `picture`'s size.
bool read_rgba_header_with(const PngHandle& handle, RgbaPicture& picture, int& passes)
{
    png_structp png = handle.png();
    png_infop info = handle.info();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    read_info_with(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    png_set_expand(png); // palette to RGB, low-depth grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// Reads every row of the picture, every pass, into `out` (4 x width bytes a
// row), then the chunks after them.
bool read_rgba_rows_with(
    const PngHandle& handle, std::uint8_t* out, const RgbaPicture& picture, int passes)
{
    png_structp png = handle.png();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    const std::size_t row_bytes = std::size_t {4} * picture.width;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t row = 0; row < picture.height; ++row) {
            png_read_row(png, out + row * row_bytes, nullptr);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

struct PngRowWriter::State {
    explicit State(ByteSink sink_in) : sink(std::move(sink_in)) { context.sink = &sink; }

    // Why the last call failed: the sink's words, or libpng's.
    std::string failure() const
    {
        return context.io_error.empty() ? std::string("cannot encode PNG: ") + context.message
                                        : context.io_error;
    }

    ByteSink sink;
    PngContext context;
    PngHandle handle {PngHandle::Use::write, context};
    std::vector<png_color> palette;
    png_byte alpha[1] = {0};
};

PngRowWriter::PngRowWriter(ByteSink sink) : state_(std::make_unique<State>(std::move(sink))) { }

PngRowWriter::~PngRowWriter() = default;

bool PngRowWriter::start(const PngPicture& header, int compression_level, std::string& error)
{
    if (!state_->handle.ok()) {
        error = "cannot encode PNG: out of memory";
        return false;
    }
    for (const Colour8& c : header.palette) {
        state_->palette.push_back({c[0], c[1], c[2]});
    }
    if (!write_header_with(
            state_->handle, header, compression_level, state_->palette.data(), state_->alpha)) {
        error = state_->failure();
        return false;
    }
    return true;
}

bool PngRowWriter::write_row(const std::uint8_t* row, std::string& error)
{
    if (!write_row_with(state_->handle, row)) {
        error = state_->failure();
        return false;
    }
    return true;
}

bool PngRowWriter::finish(std::string& error)
{
    if (!write_end_with(state_->handle)) {
        error = state_->failure();
        return false;
    }
    return true;
}

bool encode_png(const PngPicture& picture, int compression_level, std::vector<std::uint8_t>& out,
    std::string& error)
{
    out.clear();
    PngRowWriter writer(sink_into(out));
    if (!writer.start(picture, compression_level, error)) {
        return false;
    }
    const std::size_t row_bytes
        = static_cast<std::size_t>(picture.width) * (picture.kind == PngPicture::Kind::rgb ? 3 : 1);
    for (std::uint32_t row = 0; row < picture.height; ++row) {
        if (!writer.write_row(picture.pixels.data() + row * row_bytes, error)) {
            return false;
        }
    }
    return writer.finish(error);
}

long MemoryPngSource::read_at(void* dst, std::size_t n, std::uint64_t offset, std::string&)
{
    if (offset >= size_) {
        return 0;
    }
    const std::size_t got = std::min<std::size_t>(n, size_ - static_cast<std::size_t>(offset));
    std::memcpy(dst, data_ + offset, got);
    return static_cast<long>(got);
}

struct IndexedPngReader::State {
    State(PngSource& source_in, PngWay way_in) : source(source_in), input(source_in), way(way_in)
    {
        context.input = &input;
    }

    // Why the last libpng call failed: the source's words, or libpng's.
    celkit::Result failure() const { return read_failure(context); }
    // Makes `band` hold at least `rows` rows.
    celkit::Result hold_rows(std::uint32_t rows);
    // Reads `rows` more rows into `band`.
    celkit::Result read_band(std::uint32_t rows);
    // Starts the rows and, for an interlaced picture, reads it whole.
    celkit::Result start();
    // Reads a plain picture of at most `limit` pixels whole the quick way
    // (read_plain_png) into `plain`, and its header into `picture`; false,
    // nothing read, when it is not one.
    bool take_plain(PngLimit limit, PngPicture& picture);

    PngSource& source;
    WindowedInput input;
    PngWay way = PngWay::quick;
    PngContext context;
    PngHandle handle {PngHandle::Use::read, context};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool started = false;
    int passes = 1;
    std::uint32_t next_row = 0; // the first row not yet handed out
    std::unique_ptr<std::uint8_t[]> band; // the rows handed out last, or the whole picture
    std::size_t band_bytes = 0;
    PngPicture plain; // a plain picture read whole the quick way
    const std::uint8_t* whole = nullptr; // the picture when held whole, or nullptr
};

bool IndexedPngReader::State::take_plain(PngLimit limit, PngPicture& picture)
{
    if (!read_plain_png(source, limit, plain)) {
        plain = PngPicture {};
        return false;
    }
    picture.width = width = plain.width;
    picture.height = height = plain.height;
    picture.bit_depth = plain.bit_depth;
    picture.palette = plain.palette;
    picture.transparent_index = plain.transparent_index;
    whole = plain.pixels.data();
    started = true;
    return true;
}

celkit::Result IndexedPngReader::State::start()
{
    started = true;
    if (!start_rows_with(handle, passes)) {
        return failure();
    }
    if (passes == 1) {
        return {};
    }
    band_bytes = static_cast<std::size_t>(width) * height;
    band = unwritten_bytes(band_bytes);
    if (!band) {
        return out_of_memory(band_bytes);
    }
    whole = band.get();
    return read_rows_with(handle, band.get(), width, height, passes) ? celkit::Result {}
                                                                     : failure();
}

celkit::Result IndexedPngReader::State::hold_rows(std::uint32_t rows)
{
    const std::size_t bytes = static_cast<std::size_t>(width) * rows;
    if (bytes > band_bytes || !band) {
        band.reset();
        band = unwritten_bytes(std::max<std::size_t>(bytes, 1));
        band_bytes = band ? bytes : 0;
        if (!band) {
            return out_of_memory(bytes);
        }
    }
    return {};
}

celkit::Result IndexedPngReader::State::read_band(std::uint32_t rows)
{
    const celkit::Result held = hold_rows(rows);
    if (!held.ok()) {
        return held;
    }
    return read_rows_with(handle, band.get(), width, rows, 1) ? celkit::Result {} : failure();
}

IndexedPngReader::IndexedPngReader(PngSource& source, PngWay way)
    : state_(std::make_unique<State>(source, way))
{
}

IndexedPngReader::~IndexedPngReader() = default;

celkit::Result IndexedPngReader::read_header(PngLimit limit, PngPicture& picture)
{
    picture = PngPicture {};
    State& s = *state_;
    if (s.way == PngWay::quick && s.take_plain(limit, picture)) {
        return {};
    }
    const celkit::Result signed_png = signature_fault(s.input, s.context.io_error);
    if (!signed_png.ok()) {
        return signed_png;
    }
    PlteChunk plte;
    if (!find_plte(s.input, plte, s.context.io_error)) {
        return celkit::Result::failure(s.context.io_error);
    }
    if (plte.entries > kMaxPaletteEntries) {
        return celkit::Result::failure(
            "a palette of " + std::to_string(plte.entries) + " entries, more than 256");
    }
    if (!s.handle.ok()) {
        return celkit::Result::failure("cannot decode PNG: out of memory");
    }
    int colour_type = 0;
    if (!read_header_with(s.handle, picture, colour_type)) {
        return s.failure();
    }
    const celkit::Result header = header_fault(picture, colour_type, limit);
    if (!header.ok()) {
        return header;
    }
    // libpng has checked the chunk's sum by now; it keeps only the entries
    // the bit depth can index.
    for (std::size_t i = picture.palette.size(); i < plte.entries; ++i) {
        picture.palette.push_back({plte.data[3 * i], plte.data[3 * i + 1], plte.data[3 * i + 2]});
    }
    s.width = picture.width;
    s.height = picture.height;
    return {};
}

const std::uint8_t* IndexedPngReader::next_rows(std::uint32_t rows, celkit::Result& result)
{
    State& s = *state_;
    rows = std::min(rows, s.height - s.next_row);
    if (!s.started && !(result = s.start()).ok()) {
        return nullptr;
    }
    if (s.whole != nullptr) {
        const std::uint8_t* first = s.whole + static_cast<std::size_t>(s.next_row) * s.width;
        s.next_row += rows;
        return first;
    }
    if (!(result = s.read_band(rows)).ok()) {
        return nullptr;
    }
    s.next_row += rows;
    return s.band.get();
}

celkit::Result IndexedPngReader::finish()
{
    State& s = *state_;
    if (!s.started) {
        const celkit::Result started = s.start();
        if (!started.ok()) {
            return started;
        }
    }
    if (!s.plain.pixels.empty()) {
        return {}; // read to IEND and checked already
    }
    if (s.passes == 1 && s.next_row < s.height) {
        // One row at a time, into the band already held (or a row).
        const celkit::Result held = s.hold_rows(1);
        if (!held.ok()) {
            return held;
        }
        const std::uint32_t left = s.height - s.next_row;
        s.next_row = s.height;
        if (!read_rows_with(s.handle, s.band.get(), 0, left, 1)) {
            return s.failure();
        }
    }
    return read_end_with(s.handle) ? celkit::Result {} : s.failure();
}

celkit::Result read_indexed_png(PngSource& source, PngLimit limit, PngPicture& picture, PngWay way)
{
    if (way == PngWay::quick && read_plain_png(source, limit, picture)) {
        return {};
    }
    IndexedPngReader reader(source, PngWay::libpng);
    celkit::Result result = reader.read_header(limit, picture);
    const std::uint8_t* rows = nullptr;
    if (result.ok()) {
        rows = reader.next_rows(picture.height, result);
    }
    if (result.ok()) {
        picture.pixels.assign(
            rows, rows + static_cast<std::size_t>(picture.width) * picture.height);
        result = reader.finish();
    }
    if (!result.ok()) {
        picture.pixels.clear();
    }
    return result;
}

celkit::Result decode_indexed_png(
    const std::uint8_t* data, std::size_t size, PngLimit limit, PngPicture& picture, PngWay way)
{
    MemoryPngSource source(data, size);
    return read_indexed_png(source, limit, picture, way);
}

celkit::Result read_rgba_png(PngSource& source, PngLimit limit, RgbaPicture& picture)
{
    picture = RgbaPicture {};
    WindowedInput input(source);
    PngContext context;
    context.input = &input;
    const celkit::Result signed_png = signature_fault(input, context.io_error);
    if (!signed_png.ok()) {
        return signed_png;
    }
    const PngHandle handle(PngHandle::Use::read, context);
    if (!handle.ok()) {
        return celkit::Result::failure("cannot decode PNG: out of memory");
    }
    int passes = 1;
    if (!read_rgba_header_with(handle, picture, passes)) {
        return read_failure(context);
    }
    const celkit::Result fits = limit_fault(picture.width, picture.height, limit);
    if (!fits.ok()) {
        return fits;
    }
    const std::size_t bytes = std::size_t {4} * picture.width * picture.height;
    try {
        picture.pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        return out_of_memory(bytes);
    }
    if (!read_rgba_rows_with(handle, picture.pixels.data(), picture, passes)) {
        picture.pixels.clear();
        return read_failure(context);
    }
    return {};
}
