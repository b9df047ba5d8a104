/*
 * Issues the expanded-memory manager's calls through register blocks shared by all the functions.
 * A function puts its arguments in input_regs, ems_call adds the function number and raises the
 * interrupt, and results are taken from output_regs before the next call overwrites them.
 * EMM_installed goes through interrupt 21h instead and belongs first, since the other calls raise
 * 67h without checking that a manager is there.
 */
#include "common/ems.h"

#include <cstring>

ushort EMM_handle = 0;
uchar* pf_ptr = nullptr;
REGS input_regs;
REGS output_regs;
SREGS segment_regs;

namespace {

constexpr int kEmsInterrupt = 0x67;
constexpr char kDeviceName[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
constexpr ushort kDeviceNameOffset = 10;

// Calls function `function` of the manager with the registers set in
// input_regs; true when its status byte is 0.
bool ems_call(uchar function)
{
    // Only AH is written, so the AL, BX and DX values a caller has prepared reach the manager
    // intact.
    input_regs.h.ah = function;
    int86(kEmsInterrupt, &input_regs, &output_regs);
    return output_regs.h.ah == 0;
}

} // namespace

std::int8_t EMM_installed()
{
    input_regs.h.ah = 0x35; // get interrupt vector
    input_regs.h.al = kEmsInterrupt;
    int86x(0x21, &input_regs, &output_regs, &segment_regs);
    // Only the vector's segment matters: the name sits at a fixed offset in it, wherever the
    // handler itself starts.
    const uchar* name = build_ptr(segment_regs.es, kDeviceNameOffset);
    return std::memcmp(name, kDeviceName, sizeof kDeviceName) == 0 ? 1 : 0;
}

std::int8_t enough_unallocated_pages(std::int16_t pages_needed)
{
    if (!ems_call(0x42)) {
        return 0;
    }
    // Read as unsigned, a request of -1 becomes 65535 pages.
    return static_cast<ushort>(pages_needed) <= output_regs.x.bx ? 1 : 0;
}

std::int8_t allocate_expanded_memory_pages(std::int16_t pages_needed, ushort* EMM_handle_ptr)
{
    input_regs.x.bx = static_cast<ushort>(pages_needed);
    if (!ems_call(0x43)) {
        return 0;
    }
    *EMM_handle_ptr = output_regs.x.dx;
    return 1;
}

std::int8_t map_expanded_memory_pages(
    ushort handle, std::int16_t physical_page, std::int16_t logical_page)
{
    input_regs.h.al = static_cast<uchar>(physical_page);
    input_regs.x.bx = static_cast<ushort>(logical_page);
    input_regs.x.dx = handle;
    return ems_call(0x44) ? 1 : 0;
}

std::int8_t get_page_frame_address(uchar** frame_ptr)
{
    if (!ems_call(0x41)) {
        return 0;
    }
    *frame_ptr = build_ptr(output_regs.x.bx, 0);
    return 1;
}

std::int8_t deallocate_expanded_memory_pages(ushort handle)
{
    input_regs.x.dx = handle;
    return ems_call(0x45) ? 1 : 0;
}

uchar* build_ptr(ushort segment, ushort offset)
{
    return static_cast<uchar*>(MK_FP(segment, offset));
}
