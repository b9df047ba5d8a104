// pngio: PNG pictures through libpng: indexed pictures read (one byte a
// pixel in memory) from any byte source, a band of rows at a time, and
// indexed or RGB pictures written a row at a time to any byte sink.
//
// Nothing here opens a file: callers read the bytes through a PngSource
// (InFile for files) and write them through a ByteSink (OutFile for files),
// so every output replaces its target only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "fileio/byte_sink.h"
#include "fileio/colour8.h"

struct PngPicture {
    enum class Kind {
        indexed, // one palette index a pixel
        rgb, // red, green, blue a pixel
    };
    Kind kind = Kind::indexed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // row after row, no bytes between rows
    std::vector<Colour8> palette; // indexed: the PLTE entries, 1 to 256
    // Indexed: the entry a tRNS chunk makes wholly clear (the first such), or
    // -1 for none.  Written: -1 or 0, index 0 clear.
    int transparent_index = -1;
    int bit_depth = 8; // as read: the file's bits per index (1, 2, 4 or 8)
};

// Writes a PNG (8 bits a sample, not interlaced) row after row into a sink,
// keeping no more than a row of it.
class PngRowWriter {
public:
    explicit PngRowWriter(ByteSink sink);
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Writes everything before the pixels of a picture of `header`'s kind,
    // size, palette and transparent index (its pixels are not looked at), at
    // zlib level `compression_level` (0 to 9).  False with `error` set when
    // libpng refuses it (a size of 0, an empty or oversized palette) or the
    // sink fails.
    bool start(const PngPicture& header, int compression_level, std::string& error);
    // Writes the next row: width indices, or width x 3 bytes for RGB.
    bool write_row(const std::uint8_t* row, std::string& error);
    // Writes the end of the file, after the last row.
    bool finish(std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Encodes `picture` (8 bits a sample, not interlaced) into `out` at zlib
// level `compression_level` (0 to 9).  False with `error` set when libpng
// refuses it (a size of 0, an empty or oversized palette).
bool encode_png(const PngPicture& picture, int compression_level, std::vector<std::uint8_t>& out,
    std::string& error);

// The most pixels an indexed PNG may hold to be read, and how the refusal
// names the limit ("a sprite holds at most 65535").
struct PngLimit {
    std::uint64_t max_pixels = 0;
    const char* what = "";
};

// Where a PNG reader's bytes come from.
class PngSource {
public:
    virtual ~PngSource() = default;
    // Reads up to `n` bytes at `offset` into `dst`; returns the count read
    // (fewer only at the end), or -1 with `error` set to why not.
    virtual long read_at(void* dst, std::size_t n, std::uint64_t offset, std::string& error) = 0;
};

// The bytes of a PNG held in memory (not copied: they must outlive it).
class MemoryPngSource : public PngSource {
public:
    MemoryPngSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { }
    long read_at(void* dst, std::size_t n, std::uint64_t offset, std::string& error) override;

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The ways an IndexedPngReader may read a picture.
enum class PngWay {
    // A plain picture (png_plain) of at most a million pixels inflated whole
    // by read_header and held; any other through libpng.
    quick,
    // libpng alone: for a caller that wants the chunks before the pixels
    // only, or libpng's own reading of every picture.
    libpng,
};

// Reads an indexed PNG of 1, 2, 4 or 8 bits a pixel (interlaced or not)
// from the top, a band of rows at a time, one index a byte.  It holds the
// band asked for and libpng's two rows; an interlaced picture, whose passes
// each cover the whole picture, is held whole from the first band on, and so
// is a plain one read the quick way.  Every
// refusal quotes what was found: not a PNG, damaged, a truecolour or
// greyscale picture (never reduced to a palette), a palette of more than
// 256 entries, more pixels than the limit.
class IndexedPngReader {
public:
    // Reads from `source`, which must outlive the reader, the way `way`.
    explicit IndexedPngReader(PngSource& source, PngWay way = PngWay::quick);
    ~IndexedPngReader();
    IndexedPngReader(const IndexedPngReader&) = delete;
    IndexedPngReader& operator=(const IndexedPngReader&) = delete;

    // Reads every chunk before the pixels into `picture`: its size, bit
    // depth, palette (8-bit entries, as many as PLTE holds) and transparent
    // index (tRNS; the indices are left alone); its pixels stay empty.
    // Refuses more than `limit` pixels before any row is held.  Fails
    // saying why the picture is refused.
    celkit::Result read_header(PngLimit limit, PngPicture& picture);
    // The next `rows` rows (at most those left), `width` bytes each, one
    // after the other; valid until the next call.  nullptr, with `result` a
    // failure, when they cannot be read (damage, a read error).  Only after
    // a successful read_header.
    const std::uint8_t* next_rows(std::uint32_t rows, celkit::Result& result);
    // Reads what is left: the rows not asked for (checked, then dropped) and
    // the chunks after them, to the end of the picture.  Fails saying why
    // the file is refused.
    celkit::Result finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Reads the whole indexed PNG in `source` into `picture` (header as
// IndexedPngReader::read_header, pixels row after row), the quick way where
// `way` allows and the picture is plain, else through libpng.  Fails saying
// why the picture was refused.
celkit::Result read_indexed_png(
    PngSource& source, PngLimit limit, PngPicture& picture, PngWay way = PngWay::quick);

// A picture of any PNG colour type as 8-bit red, green, blue and alpha.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // 4 bytes a pixel, row after row
};

// Reads the whole PNG in `source` of any colour type and depth (palette,
// greyscale or truecolour, with or without alpha or tRNS; 16-bit samples
// cut to 8) into `picture` as RGBA, alpha 255 where the file has none.
// Refuses more than `limit` pixels before any row is held, and a file that
// is not a PNG or is damaged, saying why.
celkit::Result read_rgba_png(PngSource& source, PngLimit limit, RgbaPicture& picture);

// read_indexed_png on the `size` bytes at `data`.
celkit::Result decode_indexed_png(const std::uint8_t* data, std::size_t size, PngLimit limit,
    PngPicture& picture, PngWay way = PngWay::quick);
