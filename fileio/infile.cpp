#include "fileio/infile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool read_file_bytes(const char* name, std::vector<unsigned char>& bytes, std::string& error)
{
    const InFile file(name);
    if (!file.is_open()) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    // The length is only a first guess (the file may grow meanwhile):
    // the read goes on until it returns short.
    const long long length = file.length();
    bytes.assign(length > 0 ? static_cast<std::size_t>(length) + 1 : 4096, 0);
    std::size_t got = 0;
    for (;;) {
        const long r = file.read_at(bytes.data() + got, bytes.size() - got, got);
        if (r < 0) {
            error = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        got += static_cast<std::size_t>(r);
        if (got < bytes.size()) {
            break;
        }
        bytes.resize(bytes.size() * 2);
    }
    bytes.resize(got);
    return true;
}
