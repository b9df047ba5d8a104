// InFile: a file opened for reading, byte-exact, closed on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class InFile {
public:
    // Opens `name` for reading; is_open() tells whether it worked (errno
    // holds the reason when not).
    explicit InFile(const char* name);
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Reads up to `n` bytes at `offset`; returns the count read (fewer only
    // at the end of the file), or -1 with errno set.
    long read_at(void* dst, std::size_t n, std::uint64_t offset) const;
    // The file's length, found by seeking to its end; -1 with errno set when
    // it has none (a pipe).
    long long length() const;

private:
    int fd_ = -1;
};

// Reads the whole file `name` into `bytes`.  False with `error` set ("cannot
// open: No such file or directory") when it cannot be read.
bool read_file_bytes(const char* name, std::vector<unsigned char>& bytes, std::string& error);
