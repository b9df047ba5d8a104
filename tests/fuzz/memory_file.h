// A fuzzing input as a file the readers can open by name: an anonymous
// memory file, named through /proc/self/fd.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace celkit::test {

class MemoryFile {
public:
    // Holds a copy of `size` bytes of `data`.
    MemoryFile(const std::uint8_t* data, std::size_t size)
        : fd_(::memfd_create("celkit-fuzz", MFD_CLOEXEC))
    {
        std::size_t done = 0;
        while (fd_ >= 0 && done < size) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        name_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // The name to open it by.
    const char* name() const { return name_.c_str(); }

private:
    int fd_ = -1;
    std::string name_;
};

} // namespace celkit::test
