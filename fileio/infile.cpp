#include "fileio/infile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

InFile::InFile(const char* name) : fd_(::open(name, O_RDONLY | O_CLOEXEC)) { }

InFile::~InFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

long InFile::read_at(void* dst, std::size_t n, std::uint64_t offset) const
{
    auto* out = static_cast<unsigned char*>(dst);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            return -1;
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
    return static_cast<long long>(::lseek(fd_, 0, SEEK_END));
}
