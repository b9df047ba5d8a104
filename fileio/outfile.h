// OutFile: an output file that replaces its target only when complete.
//
// A regular file (or a new one) is written beside the target under a
// temporary name and renamed over it by commit(); where the target is a
// symbolic link, the file it names is replaced and the link stays.  Devices
// and pipes are written directly.  On any failure, or when the object goes
// away uncommitted, the temporary file is removed and the target is left as
// it was.  Every short write (a full disk, a file size limit) is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class OutFile {
public:
    OutFile() = default;
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Prepares `path` for writing.  False on failure; error() says why.
    bool open(const std::string& path);
    // Appends `n` bytes.  False once anything has failed, and when no file
    // is open (before open, after commit), with error() saying so.
    bool write(const void* data, std::size_t n);
    // Appends a 16-bit value, little-endian.
    bool write_le16(std::uint16_t value);
    // Writes out what is buffered, closes, and puts the file in place.
    // False on failure, with the target untouched.
    bool commit();
    // Why the last call failed, e.g. "cannot write: No space left on device".
    const std::string& error() const { return error_; }

private:
    bool fail(const char* what, int error_number);
    bool not_writable();
    bool flush();
    bool write_all(const void* data, std::size_t n);
    bool open_direct(const std::string& path);
    bool open_beside(const std::string& target);
    void discard();

    std::string target_; // the file renamed over at commit
    std::string temp_; // the temporary file; empty when writing directly
    int fd_ = -1;
    bool failed_ = false;
    bool target_existed_ = false;
    unsigned target_mode_ = 0; // permission bits of the file replaced
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t buffered_ = 0;
    std::string error_;
};

// Puts the `n` bytes at `data` in place of `path` whole, through OutFile.
// False with `error` set (OutFile's reason) when it cannot, `path` then left
// as it was.
bool write_file_bytes(const std::string& path, const void* data, std::size_t n, std::string& error);
