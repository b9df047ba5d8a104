#include "fileio/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kMaxTempBase = 200; // of the 255 bytes a file name may have

std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that `path` finally names once every symbolic link on its last
// component is followed (the file need not exist).  Empty with errno set
// when the links loop or cannot be read.
std::string follow_links(std::string path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::vector<char> link(
            static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) {
            return {};
        }
        const std::string to(link.data(), static_cast<std::size_t>(n));
        path = (!to.empty() && to[0] == '/') ? to : directory_of(path) + "/" + to;
    }
    errno = ELOOP;
    return {};
}

} // namespace

OutFile::~OutFile()
{
    discard();
}

void OutFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool OutFile::fail(const char* what, int error_number)
{
    failed_ = true;
    error_ = std::string(what) + ": " + std::strerror(error_number);
    discard();
    return false;
}

bool OutFile::open(const std::string& path)
{
    discard();
    failed_ = false;
    error_.clear();
    buffered_ = 0;
    if (!buffer_) {
        // Left uninitialised: only the pages written are ever touched.
        buffer_.reset(new unsigned char[kBufferBytes]);
    }
    struct stat st { };
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            return fail("cannot create", EISDIR);
        }
        return open_direct(path);
    }
    const std::string target = follow_links(path);
    if (target.empty()) {
        return fail("cannot create", errno);
    }
    return open_beside(target);
}

bool OutFile::open_direct(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) {
        return fail("cannot open", errno);
    }
    target_ = path;
    return true;
}

bool OutFile::open_beside(const std::string& target)
{
    struct stat st { };
    target_existed_ = ::stat(target.c_str(), &st) == 0;
    if (target_existed_) {
        // Renaming would replace a file we may not write; refuse as
        // opening it for writing would.
        if (::access(target.c_str(), W_OK) != 0) {
            return fail("cannot write", errno);
        }
        target_mode_ = st.st_mode & 07777;
    }
    static std::atomic<unsigned> serial {0};
    // The temporary name must fit where the target's does: a long name is cut.
    const std::string stem = directory_of(target) + "/." + base_of(target).substr(0, kMaxTempBase)
        + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(serial++) + ".tmp";
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = name;
            target_ = target;
            return true;
        }
        if (errno != EEXIST) {
            return fail("cannot create", errno);
        }
    }
    return fail("cannot create", EEXIST);
}

bool OutFile::write_all(const void* data, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ssize_t r = ::write(fd_, p, n);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return fail("cannot write", r < 0 ? errno : ENOSPC);
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool OutFile::flush()
{
    const std::size_t n = buffered_;
    buffered_ = 0;
    return n == 0 || write_all(buffer_.get(), n);
}

bool OutFile::not_writable()
{
    if (!failed_) {
        // Never opened, or already committed: a failure all the same, with
        // its reason, so no caller can take it for a success.
        failed_ = true;
        error_ = "cannot write: the file is not open (never opened or already committed)";
    }
    return false;
}

bool OutFile::write(const void* data, std::size_t n)
{
    if (failed_ || fd_ < 0) {
        return not_writable();
    }
    if (buffered_ + n > kBufferBytes && !flush()) {
        return false;
    }
    if (n >= kBufferBytes) {
        return write_all(data, n);
    }
    std::memcpy(buffer_.get() + buffered_, data, n);
    buffered_ += n;
    return true;
}

bool OutFile::write_le16(std::uint16_t value)
{
    const unsigned char bytes[2]
        = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
    return write(bytes, 2);
}

bool OutFile::commit()
{
    if (failed_ || fd_ < 0) {
        return not_writable();
    }
    if (!flush()) {
        return false;
    }
    if (!temp_.empty() && target_existed_ && ::fchmod(fd_, target_mode_) != 0) {
        return fail("cannot set its permissions", errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        return fail("cannot write", errno);
    }
    if (!temp_.empty()) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            return fail("cannot replace", errno);
        }
        temp_.clear();
    }
    return true;
}

bool write_file_bytes(const std::string& path, const void* data, std::size_t n, std::string& error)
{
    OutFile out;
    if (!out.open(path) || !out.write(data, n) || !out.commit()) {
        error = out.error();
        return false;
    }
    return true;
}
