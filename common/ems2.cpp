/*
 * Manages one block of expanded memory for the whole program. SetEms reserves it and prepares the
 * page frame, SetUsePage then hands out logical page numbers from the Used_Pages table, and
 * CloseEms returns the block.
 */
#include "common/ems2.h"

#include <cstdio>
#include <string>

#include "common/ems.h"
#include "platform/runtime.h"
#include "svga/extsvga_error.h"

std::int16_t Available_Pages = 0;
std::int16_t* Used_Pages = nullptr;

namespace {

// Ends the program: the manager refused `what` although it had reported
// enough free pages.
[[noreturn]] void manager_failed(const char* what)
{
    // The status is whatever the last manager call left in output_regs, so no other call may come
    // between the refusal and this message.
    char text[160] = {};
    std::snprintf(text, sizeof text, "Expanded Memory Manager Failed: %s gave status %02Xh !!!",
        what, output_regs.h.ah);
    Error(text);
}

} // namespace

void SetEms(std::int16_t needed_pages)
{
    if (EMM_installed() == 0) {
        Error("Cannot Find Expanded Memory Manager !!!");
    }
    if (enough_unallocated_pages(needed_pages) == 0) {
        Error("Not Enough Expanded Memory !!!");
    }
    if (allocate_expanded_memory_pages(needed_pages, &EMM_handle) == 0) {
        const std::string what = "allocating " + std::to_string(needed_pages) + " pages";
        manager_failed(what.c_str());
    }
    // The trailing parentheses zero the table, marking every page free.
    Used_Pages = new std::int16_t[static_cast<std::uint16_t>(needed_pages)]();
    Available_Pages = needed_pages;
    // From here on the pages go back however the program ends.
    rtl::atexit(&CloseEms);
    if (map_expanded_memory_pages(EMM_handle, 0, 0) == 0) {
        manager_failed("mapping page 0");
    }
    if (get_page_frame_address(&pf_ptr) == 0) {
        manager_failed("asking for the page frame");
    }
}

std::int16_t SetUsePage()
{
    // CloseEms leaves Available_Pages as it was, so the null test is what stops requests after
    // closing.
    for (std::int16_t i = 0; Used_Pages != nullptr && i < Available_Pages; ++i) {
        if (Used_Pages[i] == 0) {
            Used_Pages[i] = 1;
            return i;
        }
    }
    return -1;
}

void CloseEms()
{
    if (Used_Pages == nullptr) {
        return;
    }
    deallocate_expanded_memory_pages(EMM_handle);
    delete[] Used_Pages;
    // Null marks the block as returned, so the exit hook does nothing after an explicit call.
    Used_Pages = nullptr;
}
