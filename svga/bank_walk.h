// The banked row walk: a rectangle of the screen visited a row at a time
// straight through the 64 KiB window, selecting the next bank only where a
// row or the next row's start passes a bank end.  The block transfers and
// the banked slide put are this walk with their own row operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/svgakit.h"
#include "svga/fast.h"

namespace celkit::banked {

// Address of (x, y) within a page as the library forms it: the 32-bit
// product y * 640 plus x as an unsigned 16-bit value.  Its bank is the
// address >> 16 and its window offset the low 16 bits; the split is right
// for positions on the screen.
inline std::uint32_t screen_address(std::int16_t x, std::int16_t y)
{
    return static_cast<std::uint32_t>(std::int32_t {y} * pc::kScreenWidth)
        + static_cast<std::uint16_t>(x);
}

// Column at which page bank `b` begins within its row.  The table covers a
// page; a walk pushed off the screen by a bad caller may ask one bank more,
// which gets the same value worked out instead of a read past the table.
inline std::int32_t bank_start_column(std::int32_t b)
{
    constexpr std::int64_t bank_bytes = pc::kBankBytes;
    constexpr std::int64_t row_bytes = pc::kScreenWidth;
    if (b >= 0 && b < 5) {
        return sx[b];
    }
    return static_cast<std::int32_t>((bank_bytes * b % row_bytes + row_bytes) % row_bytes);
}

// Walks the width x height rectangle at (x, y) of the page whose first bank
// is `first_bank` (banks are selected as first_bank + page bank, and `sx` is
// indexed by the page bank).  Source row r starts `stride` bytes after row
// r - 1.  For every row part, op(window_byte, source_index, count) is called
// with `count` bytes at `window_byte` inside the 64 KiB window and the index
// of their first byte in the source; a row split by a bank end is two parts.
// The bank selections are those of the original library's transfers; after a
// row that starts in the last 640 bytes of a bank the next bank is selected
// even when that row was the last.  A height below 1 copies no row but
// still selects the first bank, as the original's walk did.  A width of 0
// hands on no bytes but selects the banks its rows pass, as the fill's walk
// does; a negative width (outside every caller's contract) walks nothing.
template <typename Op>
void walk_rows(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
    std::int16_t first_bank, std::size_t stride, Op&& op)
{
    constexpr std::int32_t bank_bytes = pc::kBankBytes;
    constexpr std::int32_t row_bytes = pc::kScreenWidth;
    if (width < 0) {
        return; // nothing to walk (outside the callers' contract)
    }
    std::uint8_t* window = nullptr; // the window after the last selection
    auto select = [&window](std::int16_t bank) {
        setBank(bank);
        window = pc::window();
    };
    // The original formed the offset in 16 bits as y * 512 + y * 128 + x:
    // the same low 16 bits as the address.
    const std::uint32_t address = screen_address(x, y);
    auto offset = static_cast<std::uint16_t>(address);
    auto bank_num
        = static_cast<std::int16_t>(static_cast<std::int16_t>(address >> 16) + first_bank);
    select(bank_num);
    std::size_t row = 0; // source index of the current row's first byte
    for (std::int16_t i = 0; i < height; ++i, row += stride) {
        if (offset > bank_bytes - width) {
            // The row runs past the bank's last byte: two parts.
            const std::int32_t l2 = offset + width - bank_bytes;
            const std::int32_t l1 = width - l2;
            op(window + offset, row, l1);
            bank_num = static_cast<std::int16_t>(bank_num + 1);
            select(bank_num);
            op(window, row + static_cast<std::size_t>(l1), l2);
            offset = static_cast<std::uint16_t>(row_bytes - l1);
        } else {
            op(window + offset, row, std::int32_t {width});
            if (offset <= bank_bytes - 1 - row_bytes) {
                offset = static_cast<std::uint16_t>(offset + row_bytes);
            } else {
                // The next row starts in the next bank, at column s of
                // that bank's first row or one row further down.
                bank_num = static_cast<std::int16_t>(bank_num + 1);
                select(bank_num);
                const std::int32_t s = bank_start_column(bank_num - first_bank);
                offset = static_cast<std::uint16_t>(s > x ? row_bytes - s + x : x - s);
            }
        }
    }
}

} // namespace celkit::banked
