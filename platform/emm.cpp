/*
 * Serves interrupt 67h from one Manager, which ems_install creates and ems_remove destroys. The
 * manager owns a store of pages cut into numbered slots: allocate moves slots from the free list
 * to a handle, map looks up a handle's logical page as a slot, show puts that slot into the frame,
 * and deallocate gives the slots back. show either maps the store's file over the frame or copies
 * bytes in and out, and open settles which for the manager's whole life. The ems_ functions pass
 * requests on to the manager and give an empty answer or do nothing when there is none.
 */
#include "platform/emm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/real_memory.h"

namespace pc {
namespace {

// Eight bytes with no terminating zero, so they are copied by size. From offset 10 they end just
// before offset 18 (0x12), where the entry lies.
constexpr char kName[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
constexpr std::uint16_t kNameOffset = 10;
constexpr std::uint16_t kHandles = 255; // handles 1 .. 254; 0 is never handed out
constexpr std::uint16_t kUnmapPage = 0xFFFF; // function 44h: logical page FFFFh unmaps
// Slots are unsigned 32-bit numbers, so none of them, once widened to 64 bits, can equal -1.
constexpr std::int64_t kNothing = -1; // a physical page that shows no page

std::uint8_t* frame()
{
    return real_address(kEmsFrameSegment, 0);
}

std::uint8_t* physical(std::uint16_t p)
{
    // The last page, 3, starts 3 * 16384 = 49152 bytes into the frame. The caller must keep p
    // below kEmsPhysicalPages.
    return frame() + std::size_t {p} * kEmsPageBytes;
}

// The memory file behind fixed mappings, and the punching of a page given
// back out of it.  The browser's run-time has neither (nor fixed mappings:
// its memory pages are 64 KiB), so there the manager always copies.
int open_memory_file()
{
#if defined(__EMSCRIPTEN__)
    return -1;
#else
    // The file has no path in the file system and vanishes with its last descriptor and mapping.
    return ::memfd_create("celkit-ems", MFD_CLOEXEC);
#endif
}

bool punch_out(int fd, off_t offset)
{
#if defined(__EMSCRIPTEN__)
    (void)fd;
    (void)offset;
    return false;
#else
    // KEEP_SIZE leaves the file's length alone, so mappings of it stay valid, and the punched
    // range reads as zeros.
    return ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, kEmsPageBytes) == 0;
#endif
}

// Fixed mappings need the frame's physical pages to be whole memory pages.
bool pages_fit_mappings()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // Pages of 4096 bytes divide 16384; pages of 65536 leave a remainder of 16384, so the manager
    // copies. A -1 from sysconf also leads to copying.
    return page > 0 && kEmsPageBytes % static_cast<unsigned long>(page) == 0;
}

// Keeps each slot in one place, either in free_ or in the page list of one open handle. When
// copying, the frame holds the current bytes of a shown slot, and the store's bytes are out of
// date until show copies them back.
class Manager {
public:
    Manager() = default;
    ~Manager() { close(); }
    // A copy would unmap the same store and close the same descriptor a second time.
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    bool open(std::uint16_t pages, EmsMapping mapping);
    void call(REGS& regs);
    bool in_place() const { return in_place_; }
    std::uint16_t allocated() const { return static_cast<std::uint16_t>(total_ - free_.size()); }
    std::uint16_t open_handles() const;
    std::vector<std::uint8_t> page_bytes(std::uint16_t handle, std::uint16_t logical) const;
    void fail_next(std::uint8_t function, std::uint8_t status) { fail_ = {function, status}; }

private:
    struct Failure {
        std::uint8_t function = 0;
        std::uint8_t status = 0;
    };

    void close();
    std::uint8_t* slot_bytes(std::uint32_t slot) const
    {
        return store_ + std::size_t {slot} * kEmsPageBytes;
    }
    const std::vector<std::uint32_t>* pages_of(std::uint16_t handle) const;
    std::uint8_t allocate(REGS& regs);
    std::uint8_t map(std::uint8_t physical_page, std::uint16_t logical, std::uint16_t handle);
    std::uint8_t deallocate(std::uint16_t handle);
    // Shows `slot` (or nothing, kNothing) in physical page p; false when
    // the mapping could not be made (the page then shows nothing).
    bool show(std::uint16_t p, std::int64_t slot);
    // Gives `slot`'s memory back; it reads as 0 from now on.
    void discard(std::uint32_t slot);

    int fd_ = -1;
    std::uint8_t* store_ = nullptr; // every page, slot after slot
    std::size_t store_bytes_ = 0;
    bool in_place_ = false;
    std::uint16_t total_ = 0;
    std::vector<std::uint32_t> free_; // free slots, the next to hand out last
    // Indexed by handle; an empty optional is a handle that is free to give out, and entry 0 stays
    // empty.
    std::array<std::optional<std::vector<std::uint32_t>>, kHandles> handles_ {};
    std::array<std::int64_t, kEmsPhysicalPages> shown_ {kNothing, kNothing, kNothing, kNothing};
    // One failure at most is waiting: a second fail_next replaces the first.
    std::optional<Failure> fail_;
};

// Fails only when the store cannot be mapped, and the destructor then cleans up. A file that
// cannot be made or sized is no failure: the manager falls back to copying.
bool Manager::open(std::uint16_t pages, EmsMapping mapping)
{
    total_ = std::min(pages, kEmsMostPages);
    store_bytes_ = std::size_t {total_} * kEmsPageBytes;
    in_place_ = mapping == EmsMapping::in_place && pages_fit_mappings();
    if (in_place_) {
        fd_ = open_memory_file();
        in_place_ = fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(store_bytes_)) == 0;
    }
    // mmap refuses a length of 0, so a manager of 0 pages runs without a store.
    if (store_bytes_ > 0) {
        void* view = in_place_
            ? ::mmap(nullptr, store_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0)
            : ::mmap(
                nullptr, store_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (view == MAP_FAILED) {
            return false;
        }
        store_ = static_cast<std::uint8_t*>(view);
    }
    // The file was made but could not be sized. With fd_ back at -1, discard clears the anonymous
    // store itself instead of punching a file that the store does not use.
    if (!in_place_ && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Pushed highest first, so slot 0 ends up at the back: with 8 pages the list is 7 down to 0,
    // and a first request for 3 pages gets slots 0, 1 and 2.
    for (std::uint32_t slot = total_; slot > 0; --slot) {
        free_.push_back(slot - 1);
    }
    for (std::uint16_t p = 0; p < kEmsPhysicalPages; ++p) {
        show(p, kNothing);
    }
    return true;
}

void Manager::close()
{
    // Must come before the store is unmapped, because when copying, show writes the frame's pages
    // back into it.
    for (std::uint16_t p = 0; p < kEmsPhysicalPages; ++p) {
        show(p, kNothing);
    }
    if (store_ != nullptr) {
        ::munmap(store_, store_bytes_);
        store_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::uint16_t Manager::open_handles() const
{
    return static_cast<std::uint16_t>(std::count_if(
        handles_.begin(), handles_.end(), [](const auto& h) { return h.has_value(); }));
}

// Gives null for handle 0, for numbers from 255 up and for handles that are not open. The pointer
// leads into handles_ and is good only until that handle is reset.
const std::vector<std::uint32_t>* Manager::pages_of(std::uint16_t handle) const
{
    if (handle == 0 || handle >= kHandles || !handles_[handle]) {
        return nullptr;
    }
    return &*handles_[handle];
}

std::vector<std::uint8_t> Manager::page_bytes(std::uint16_t handle, std::uint16_t logical) const
{
    const std::vector<std::uint32_t>* pages = pages_of(handle);
    if (pages == nullptr || logical >= pages->size()) {
        return {};
    }
    const std::uint32_t slot = (*pages)[logical];
    const std::uint8_t* bytes = slot_bytes(slot);
    // With fixed mappings the store and the frame are the same memory, so the loop is skipped.
    for (std::uint16_t p = 0; p < kEmsPhysicalPages && !in_place_; ++p) {
        if (shown_[p] == slot) {
            bytes = physical(p); // the copy in the frame is the newer one
        }
    }
    return {bytes, bytes + kEmsPageBytes};
}

void Manager::call(REGS& regs)
{
    const std::uint8_t function = regs.h.ah;
    // Other functions are served as usual while the failure waits. When it strikes, only AH
    // changes.
    if (fail_ && fail_->function == function) {
        regs.h.ah = fail_->status;
        fail_.reset();
        return;
    }
    std::uint8_t status = ems_status::ok;
    switch (function) {
    case 0x40:
        break;
    case 0x41:
        regs.x.bx = kEmsFrameSegment;
        break;
    case 0x42:
        regs.x.bx = static_cast<std::uint16_t>(free_.size());
        regs.x.dx = total_;
        break;
    case 0x43:
        status = allocate(regs);
        break;
    case 0x44:
        status = map(regs.h.al, regs.x.bx, regs.x.dx);
        break;
    case 0x45:
        status = deallocate(regs.x.dx);
        break;
    default:
        status = ems_status::undefined_function;
        break;
    }
    regs.h.ah = status;
}

std::uint8_t Manager::allocate(REGS& regs)
{
    const std::uint16_t count = regs.x.bx;
    // The order of the checks picks the status: with 2048 pages in total and 2000 free, a request
    // for 2049 gives 87h and one for 2001 gives 88h.
    if (count == 0) {
        return ems_status::zero_pages;
    }
    if (count > total_) {
        return ems_status::more_than_total;
    }
    if (count > free_.size()) {
        return ems_status::more_than_unallocated;
    }
    std::uint16_t handle = 1;
    while (handle < kHandles && handles_[handle]) {
        ++handle;
    }
    // Handles 1 to 254 are all open. Nothing has been taken from free_ yet, so a refused request
    // changes nothing.
    if (handle == kHandles) {
        return ems_status::no_more_handles;
    }
    // With 7, 6, 5, 4, 3 free, a request for 2 takes 4, 3 from the back and turns them into 3, 4,
    // so logical page 0 is slot 3.
    std::vector<std::uint32_t> pages(free_.end() - count, free_.end());
    std::reverse(pages.begin(), pages.end()); // lowest slot first
    free_.resize(free_.size() - count);
    handles_[handle] = std::move(pages);
    regs.x.dx = handle;
    return ems_status::ok;
}

std::uint8_t Manager::map(std::uint8_t physical_page, std::uint16_t logical, std::uint16_t handle)
{
    const std::vector<std::uint32_t>* pages = pages_of(handle);
    if (pages == nullptr) {
        return ems_status::invalid_handle;
    }
    if (physical_page >= kEmsPhysicalPages) {
        return ems_status::physical_page_out_of_range;
    }
    // Tested before the range check, which would refuse FFFFh, since a handle has at most 32768
    // pages.
    if (logical == kUnmapPage) {
        show(physical_page, kNothing);
        return ems_status::ok;
    }
    if (logical >= pages->size()) {
        return ems_status::logical_page_out_of_range;
    }
    return show(physical_page, (*pages)[logical]) ? ems_status::ok : ems_status::internal_error;
}

std::uint8_t Manager::deallocate(std::uint16_t handle)
{
    const std::vector<std::uint32_t>* pages = pages_of(handle);
    if (pages == nullptr) {
        return ems_status::invalid_handle;
    }
    for (std::uint16_t p = 0; p < kEmsPhysicalPages; ++p) {
        if (std::find(pages->begin(), pages->end(), shown_[p]) != pages->end()) {
            shown_[p] = kNothing; // its content is gone: nothing to copy back
            show(p, kNothing);
        }
    }
    for (auto it = pages->rbegin(); it != pages->rend(); ++it) {
        discard(*it);
        free_.push_back(*it); // handed out again first, lowest first
    }
    // Comes last because pages points into this entry.
    handles_[handle].reset();
    return ems_status::ok;
}

bool Manager::show(std::uint16_t p, std::int64_t slot)
{
    // kNothing is kept out of this shortcut because open and close rely on show to empty the frame
    // even where shown_ already says that nothing is there.
    if (shown_[p] == slot && slot != kNothing) {
        return true; // already there: a mapping register that holds its value
    }
    std::uint8_t* at = physical(p);
    if (in_place_) {
        void* mapped = slot == kNothing ? MAP_FAILED
                                        : ::mmap(at, kEmsPageBytes, PROT_READ | PROT_WRITE,
                                            MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd_,
                                            static_cast<off_t>(slot) * kEmsPageBytes);
        if (mapped == MAP_FAILED) {
            // Nothing, or a mapping that failed: anonymous zero pages, which
            // the kernel can always put back over a range it mapped before.
            ::mmap(at, kEmsPageBytes, PROT_READ | PROT_WRITE,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            shown_[p] = kNothing;
            // Emptying the page was either what the caller asked for, which is success, or the
            // fallback for a failed mapping.
            return slot == kNothing;
        }
        shown_[p] = slot;
        return true;
    }
    // The outgoing page is saved before its bytes in the frame are overwritten. If page 0 shows
    // slot 3 and slot 7 is wanted, the frame goes to slot 3, then slot 7 goes to the frame.
    if (shown_[p] != kNothing) {
        std::memcpy(slot_bytes(static_cast<std::uint32_t>(shown_[p])), at, kEmsPageBytes);
    }
    if (slot == kNothing) {
        std::memset(at, 0, kEmsPageBytes);
    } else {
        // A page shown in another physical page too: take its newest bytes.
        for (std::uint16_t q = 0; q < kEmsPhysicalPages; ++q) {
            if (q != p && shown_[q] == slot) {
                std::memcpy(
                    slot_bytes(static_cast<std::uint32_t>(slot)), physical(q), kEmsPageBytes);
            }
        }
        std::memcpy(at, slot_bytes(static_cast<std::uint32_t>(slot)), kEmsPageBytes);
    }
    shown_[p] = slot;
    return true;
}

void Manager::discard(std::uint32_t slot)
{
    const auto offset = static_cast<off_t>(slot) * kEmsPageBytes;
    // fd_ is -1 when copying, so the bytes are cleared by hand there, as they are when punching
    // fails.
    if (fd_ < 0 || !punch_out(fd_, offset)) {
        std::memset(slot_bytes(slot), 0, kEmsPageBytes);
    }
}

std::unique_ptr<Manager> g_manager;

void write_header(bool present)
{
    std::uint8_t* header = real_address(kEmsDriverSegment, 0);
    // Clears bytes 0 to 17 only; the entry byte at 18 stays in place when the manager is removed.
    std::memset(header, 0, kEmsEntryOffset);
    if (present) {
        std::memset(header, 0xFF, 4); // no next driver
        header[5] = 0xC0; // a character device
        std::memcpy(header + kNameOffset, kName, sizeof kName);
        header[kEmsEntryOffset] = 0xCF; // the entry's IRET
    }
}

} // namespace

bool ems_install(std::uint16_t pages, EmsMapping mapping)
{
    // The old manager must go before the new one opens, because its close empties the same page
    // frame. If open then fails, no manager is left installed.
    ems_remove();
    auto manager = std::make_unique<Manager>();
    if (!manager->open(pages, mapping)) {
        return false;
    }
    g_manager = std::move(manager);
    write_header(true);
    set_far_vector(0x67, {kEmsDriverSegment, kEmsEntryOffset});
    return true;
}

void ems_remove()
{
    if (!g_manager) {
        return;
    }
    g_manager.reset();
    write_header(false);
    set_far_vector(0x67, {});
}

bool ems_installed()
{
    return g_manager != nullptr;
}

bool ems_maps_in_place()
{
    return g_manager && g_manager->in_place();
}

std::uint16_t ems_allocated_pages()
{
    return g_manager ? g_manager->allocated() : 0;
}

std::uint16_t ems_open_handles()
{
    return g_manager ? g_manager->open_handles() : 0;
}

std::vector<std::uint8_t> ems_page_bytes(std::uint16_t handle, std::uint16_t logical)
{
    return g_manager ? g_manager->page_bytes(handle, logical) : std::vector<std::uint8_t> {};
}

void ems_fail_next(std::uint8_t function, std::uint8_t status)
{
    if (g_manager) {
        g_manager->fail_next(function, status);
    }
}

void ems_interrupt(REGS& regs)
{
    // Without a manager the registers go back as they came.
    if (g_manager) {
        g_manager->call(regs);
    }
}

} // namespace pc
