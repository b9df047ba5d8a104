#include "fileio/pngio.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::uint32_t kMaxPaletteEntries = 256;

// What libpng's callbacks share with the code around them: the message of
// the error that ended the work, and for reading, the bytes still unread.
struct PngContext {
    char message[200] = {};
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    std::vector<std::uint8_t>* out = nullptr;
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

void append_png_bytes(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<std::uint8_t>* out = static_cast<PngContext*>(png_get_io_ptr(png))->out;
    out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) { }

void read_png_bytes(png_structp png, png_bytep data, png_size_t length)
{
    PngContext& context = *static_cast<PngContext*>(png_get_io_ptr(png));
    if (context.size - context.position < length) {
        png_error(png, "the file ends in the middle of the picture");
    }
    std::memcpy(data, context.data + context.position, length);
    context.position += length;
}

std::uint32_t big_endian32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
        | (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// The data of the first PLTE chunk, found by walking the chunks up to the
// first IDAT; empty when there is none or the walk leaves the bytes (libpng
// then says what is damaged).  libpng refuses a palette of more than 256
// entries with a bare "invalid", and cuts one larger than the bit depth can
// index without a word; this lets the refusal say why and the palette be
// taken whole.
struct PlteChunk {
    const std::uint8_t* data = nullptr;
    std::uint32_t entries = 0;
};

PlteChunk find_plte(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = kSignatureBytes;
    while (size >= 12 && at <= size - 12) {
        const std::uint32_t length = big_endian32(data + at);
        if (length > size - at - 12 || std::memcmp(data + at + 4, "IDAT", 4) == 0) {
            return {};
        }
        if (std::memcmp(data + at + 4, "PLTE", 4) == 0) {
            return {data + at + 8, length / 3};
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    return {};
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

// The write itself.  Every object with a destructor lives in the caller, so
// libpng's longjmp skips none.
bool write_with(const PngHandle& handle, const PngPicture& picture, int compression_level,
    const png_color* palette, const png_byte* alpha)
{
    png_structp png = handle.png();
    png_infop info = handle.info();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, png_get_error_ptr(png), append_png_bytes, flush_nothing);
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
    const std::size_t row_bytes = static_cast<std::size_t>(picture.width) * (indexed ? 1 : 3);
    for (std::uint32_t row = 0; row < picture.height; ++row) {
        png_write_row(png, picture.pixels.data() + row * row_bytes);
    }
    png_write_end(png, nullptr);
    return true;
}

// The read after the header: indices unpacked to one a byte, every pass of
// an interlaced picture joined.  `rows` is the caller's, for the same reason
// as in write_with.
bool read_pixels_with(const PngHandle& handle, PngPicture& picture, std::vector<png_bytep>& rows)
{
    png_structp png = handle.png();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, handle.info());
    for (std::uint32_t row = 0; row < picture.height; ++row) {
        rows[row] = picture.pixels.data() + static_cast<std::size_t>(row) * picture.width;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

bool read_header_with(const PngHandle& handle, PngPicture& picture, int& colour_type)
{
    png_structp png = handle.png();
    png_infop info = handle.info();
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, png_get_error_ptr(png), read_png_bytes);
    // The sizes are tested against the caller's limit below; libpng's own
    // limit would refuse a sheet wider than a million pixels with less say.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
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
    if (png_get_tRNS(png, info, &alpha, &alpha_count, nullptr) != 0) {
        for (int i = 0; i < alpha_count && picture.transparent_index < 0; ++i) {
            if (alpha[i] == 0) {
                picture.transparent_index = i;
            }
        }
    }
    return true;
}

celkit::Result damaged(const PngContext& context)
{
    return celkit::Result::failure(std::string("damaged PNG: ") + context.message);
}

// Why a decoded header cannot be unpacked; a success when it can.
celkit::Result header_fault(const PngPicture& picture, int colour_type, PngLimit limit)
{
    char text[200] = {};
    if (const char* kind = not_indexed(colour_type)) {
        std::snprintf(text, sizeof text,
            "a %s PNG (colour type %d, %d bits a sample), not indexed: only palette pictures are "
            "read, never reduced to a palette",
            kind, colour_type, picture.bit_depth);
        return celkit::Result::failure(text);
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture.width) * picture.height;
    if (pixels > limit.max_pixels) {
        std::snprintf(text, sizeof text, "%u x %u is %llu pixels, more than %llu (%s)",
            picture.width, picture.height, static_cast<unsigned long long>(pixels),
            static_cast<unsigned long long>(limit.max_pixels), limit.what);
        return celkit::Result::failure(text);
    }
    return {};
}

} // namespace

bool encode_png(const PngPicture& picture, int compression_level, std::vector<std::uint8_t>& out,
    std::string& error)
{
    PngContext context;
    context.out = &out;
    PngHandle handle(PngHandle::Use::write, context);
    if (!handle.ok()) {
        error = "cannot encode PNG: out of memory";
        return false;
    }
    std::vector<png_color> palette;
    for (const Colour8& c : picture.palette) {
        palette.push_back({c[0], c[1], c[2]});
    }
    const png_byte alpha[1] = {0};
    out.clear();
    if (!write_with(handle, picture, compression_level, palette.data(), alpha)) {
        error = std::string("cannot encode PNG: ") + context.message;
        return false;
    }
    return true;
}

celkit::Result decode_indexed_png(
    const std::uint8_t* data, std::size_t size, PngLimit limit, PngPicture& picture)
{
    picture = PngPicture {};
    if (size < kSignatureBytes || png_sig_cmp(data, 0, kSignatureBytes) != 0) {
        return celkit::Result::failure("not a PNG file (no PNG signature)");
    }
    const PlteChunk plte = find_plte(data, size);
    if (plte.entries > kMaxPaletteEntries) {
        return celkit::Result::failure(
            "a palette of " + std::to_string(plte.entries) + " entries, more than 256");
    }
    PngContext context;
    context.data = data;
    context.size = size;
    PngHandle handle(PngHandle::Use::read, context);
    if (!handle.ok()) {
        return celkit::Result::failure("cannot decode PNG: out of memory");
    }
    int colour_type = 0;
    if (!read_header_with(handle, picture, colour_type)) {
        return damaged(context);
    }
    celkit::Result header = header_fault(picture, colour_type, limit);
    if (!header.ok()) {
        return header;
    }
    // libpng has checked the chunk's sum by now; it keeps only the entries
    // the bit depth can index.
    for (std::size_t i = picture.palette.size(); i < plte.entries; ++i) {
        picture.palette.push_back({plte.data[3 * i], plte.data[3 * i + 1], plte.data[3 * i + 2]});
    }
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    std::vector<png_bytep> rows(picture.height);
    if (!read_pixels_with(handle, picture, rows)) {
        return damaged(context);
    }
    return {};
}
