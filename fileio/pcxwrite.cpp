/*
 * Builds a PCX picture wholly in memory and then hands it to OutFile in one write. The header
 * comes first, then each row is copied into a reused buffer and its code appended to the same
 * vector, and the palette goes last. The header and the row loop take the row size from one
 * helper, so they agree.
 */
#include "fileio/pcxwrite.h"

#include <algorithm>

#include "fileio/outfile.h"

namespace {

// The run count shares its byte with the two marker bits, which leaves six bits for it.
constexpr std::size_t kMaxRun = 63;

void put_le16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t stored_row_bytes(const PcxPicture& picture)
{
    if (picture.bytes_per_line != 0) {
        return picture.bytes_per_line;
    }
    return static_cast<std::uint16_t>((picture.width + 1u) & ~1u);
}

std::vector<std::uint8_t> header_bytes(const PcxPicture& picture)
{
    std::vector<std::uint8_t> header(128, 0);
    header[0] = 0x0A; // manufacturer
    header[1] = 5; // version 3.0 with a 256-colour palette
    header[2] = 1; // run-length coding
    header[3] = 8; // bits per pixel
    put_le16(header, 4, picture.xmin);
    put_le16(header, 6, picture.ymin);
    // Corners are inclusive: xmin 10 and width 20 give 29.
    put_le16(header, 8, static_cast<std::uint16_t>(picture.xmin + picture.width - 1));
    put_le16(header, 10, static_cast<std::uint16_t>(picture.ymin + picture.height - 1));
    put_le16(header, 12, 72);
    put_le16(header, 14, 72);
    header[65] = 1; // planes
    put_le16(header, 66, stored_row_bytes(picture));
    put_le16(header, 68, 1); // colour palette
    return header;
}

} // namespace

void pcx_encode(const std::uint8_t* pixels, std::size_t n, std::vector<std::uint8_t>& out)
{
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t value = pixels[i];
        std::size_t run = 1;
        while (i + run < n && run < kMaxRun && pixels[i + run] == value) {
            ++run;
        }
        // A lone value of 0xC0 or more needs a count too, or a reader would take it for one: 0xC5
        // becomes C1 C5, while three 7s become C3 07.
        if (run > 1 || value >= 0xC0) {
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        }
        out.push_back(value);
        i += run;
    }
}

std::vector<std::uint8_t> pcx_file_bytes(const PcxPicture& picture)
{
    std::vector<std::uint8_t> file = header_bytes(picture);
    const std::size_t stored = stored_row_bytes(picture);
    // Only the first `width` bytes are overwritten per row, so the padding stays zero.
    std::vector<std::uint8_t> row(std::max<std::size_t>(stored, picture.width), 0);
    for (std::size_t y = 0; y < picture.height; ++y) {
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * picture.width),
            picture.width, row.begin());
        pcx_encode(row.data(), stored, file);
    }
    file.push_back(0x0C);
    file.insert(file.end(), picture.palette.begin(), picture.palette.end());
    return file;
}

bool pcx_write_file(const std::string& path, const PcxPicture& picture, std::string& error)
{
    const std::vector<std::uint8_t> bytes = pcx_file_bytes(picture);
    OutFile out;
    if (!out.open(path) || !out.write(bytes.data(), bytes.size()) || !out.commit()) {
        error = out.error();
        return false;
    }
    return true;
}
