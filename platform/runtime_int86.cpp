// Software interrupts of the emulated PC and far pointers into its first
// megabyte: the operating system's vector calls (21h) and the
// expanded-memory manager (67h).
#include <bit>

#include "platform/emm.h"
#include "platform/real_memory.h"
#include "platform/runtime.h"

static_assert(std::endian::native == std::endian::little,
    "the byte registers overlay the word registers of a little-endian machine");

namespace {

constexpr int kDos = 0x21;
constexpr int kEms = 0x67;

// Interrupt 21h: function 25h sets vector AL to DS:DX, 35h returns it in
// ES:BX.  Other functions are not served.
void dos_call(REGS& regs, SREGS& segs)
{
    switch (regs.h.ah) {
    case 0x25:
        pc::set_far_vector(regs.h.al, {segs.ds, regs.x.dx});
        break;
    case 0x35: {
        const pc::FarAddress vector = pc::far_vector(regs.h.al);
        segs.es = vector.segment;
        regs.x.bx = vector.offset;
        break;
    }
    default:
        break;
    }
}

} // namespace

int int86x(int intno, REGS* in, REGS* out, SREGS* segs)
{
    REGS regs = *in;
    if (intno == kDos) {
        dos_call(regs, *segs);
    } else if (intno == kEms
        && pc::far_vector(kEms) == pc::FarAddress {pc::kEmsDriverSegment, pc::kEmsEntryOffset}) {
        pc::ems_interrupt(regs);
    }
    *out = regs;
    return out->x.ax;
}

int int86(int intno, REGS* in, REGS* out)
{
    SREGS segs;
    return int86x(intno, in, out, &segs);
}

void* MK_FP(std::uint16_t segment, std::uint16_t offset)
{
    return pc::real_address(segment, offset);
}
