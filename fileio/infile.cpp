#include "fileio/infile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kStreamChunkBytes = 64 * 1024;

std::string reason(const char* what, int error_number)
{
    return std::string(what) + ": " + std::strerror(error_number);
}

} // namespace

InFile::InFile(const char* name)
{
    // Non-blocking, so a FIFO does not wait in open for a writer.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error_ = reason("cannot open", errno);
        return;
    }
    struct stat st; // filled by fstat
    if (::fstat(fd, &st) != 0) {
        error_ = reason("cannot open", errno);
        ::close(fd);
        return;
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        error_ = "cannot open: a device, not a file";
        ::close(fd);
        errno = ENODEV;
        return;
    }
    fd_ = fd;
    regular_ = S_ISREG(st.st_mode);
    stream_ = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    // What fstat says of a regular file is what seeking to its end would;
    // a length of 0 may be a file of /proc, whose length only reading finds.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        opened_length_ = static_cast<long long>(st.st_size);
    }
    if (stream_) {
        start_stream();
    }
}

void InFile::start_stream()
{
    // With no writer, a read gives the end at once; with one, it would wait.
    std::uint8_t first[kStreamChunkBytes];
    ssize_t got = -1;
    do {
        got = ::read(fd_, first, sizeof first);
    } while (got < 0 && errno == EINTR);
    const int flags = ::fcntl(fd_, F_GETFL);
    if (got == 0 || (got < 0 && errno != EAGAIN) || flags < 0
        || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error_ = got == 0 ? "cannot read: no process writes to it (a FIFO or pipe with no writer)"
                          : reason("cannot read", errno);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (got > 0) {
        held_.assign(first, first + got);
    }
}

InFile::~InFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

long InFile::fail(const std::string& what, int error_number) const
{
    error_ = reason(what.c_str(), error_number);
    errno = error_number;
    return -1;
}

bool InFile::fill_to(std::uint64_t want) const
{
    std::uint8_t chunk[kStreamChunkBytes];
    while (held_.size() < want && !ended_) {
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail("cannot read", errno);
            return false;
        }
        if (got == 0) {
            ended_ = true;
            break;
        }
        held_.insert(held_.end(), chunk, chunk + got);
        if (held_.size() > kMaxStreamBytes) {
            error_ = "cannot read: more than " + std::to_string(kMaxStreamBytes)
                + " bytes from a pipe, longer than any valid input";
            errno = EFBIG;
            return false;
        }
    }
    return true;
}

bool InFile::hold_whole(std::size_t max_bytes)
{
    if (stream_ || whole_ || opened_length_ < 0
        || static_cast<unsigned long long>(opened_length_) > max_bytes) {
        return false;
    }
    const auto length = static_cast<std::size_t>(opened_length_);
    // One byte more than the length: a file that grew since it was opened
    // is read from the file, as it would have been.
    held_.resize(length + 1);
    ssize_t got = -1;
    do {
        got = ::pread(fd_, held_.data(), length + 1, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0 || static_cast<std::size_t>(got) != length) {
        held_.clear();
        return false;
    }
    held_.resize(length);
    whole_ = true;
    ended_ = true;
    return true;
}

long InFile::read_at(void* dst, std::size_t n, std::uint64_t offset) const
{
    if (stream_ || whole_) {
        return read_held_at(dst, n, offset);
    }
    // Mostly all of it comes at once; else it is read again in turns.
    const ssize_t whole = ::pread(fd_, dst, n, static_cast<off_t>(offset));
    if (whole >= 0 && static_cast<std::size_t>(whole) == n) {
        return whole;
    }
    return read_file_at(dst, n, offset);
}

long InFile::read_held_at(void* dst, std::size_t n, std::uint64_t offset) const
{
    if (!fill_to(offset + n)) {
        return -1;
    }
    if (offset >= held_.size()) {
        return 0;
    }
    // Below the size held, so the offset fits in a size_t (where that is
    // 32 bits wide, as in a browser).
    const auto at = static_cast<std::size_t>(offset);
    const std::size_t got = std::min(n, held_.size() - at);
    std::memcpy(dst, held_.data() + at, got);
    return static_cast<long>(got);
}

long InFile::read_file_at(void* dst, std::size_t n, std::uint64_t offset) const
{
    auto* out = static_cast<unsigned char*>(dst);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            return fail("cannot read", errno);
        }
        if (r == 0) {
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long>(got);
}

long long InFile::length() const
{
    if (stream_) {
        if (!fill_to(std::numeric_limits<std::uint64_t>::max())) {
            return -1;
        }
        return static_cast<long long>(held_.size());
    }
    if (opened_length_ >= 0) {
        return opened_length_;
    }
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) {
        return fail("cannot read", errno);
    }
    return static_cast<long long>(end);
}

bool InFile::read_all(std::vector<std::uint8_t>& out, std::size_t max_bytes) const
{
    out.clear();
    std::uint8_t chunk[kStreamChunkBytes];
    for (;;) {
        const long got = read_at(chunk, sizeof chunk, out.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        out.insert(out.end(), chunk, chunk + got);
        if (out.size() > max_bytes) {
            error_ = "cannot read: longer than " + std::to_string(max_bytes) + " bytes";
            errno = EFBIG;
            return false;
        }
    }
}
