// InFile: a file opened for reading, byte-exact, closed on every path.
//
// Opening never blocks: a FIFO is opened without waiting for a writer, and
// one that nothing writes to is refused.  Devices (a terminal, /dev/zero)
// are refused: they hold no file to read.  A pipe or FIFO is read as it
// flows, kept in memory up to kMaxStreamBytes, so that it can be read at any
// offset and its length found, like a file's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class InFile {
public:
    // The most a pipe may bring: more than any valid input (a 640 x 480
    // picture coded at its worst takes 615,297 bytes; a sprite 65,539).
    static constexpr std::size_t kMaxStreamBytes = 16u << 20;

    // Opens `name` for reading; is_open() tells whether it worked, error()
    // why not.
    explicit InFile(const char* name);
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // Whether what was opened is a regular file (after any link), as the
    // open's own fstat saw it: no second look by name.
    bool is_regular() const { return regular_; }
    // Reads up to `n` bytes at `offset`; returns the count read (fewer only
    // at the end of the file), or -1 with error() (and errno) set.
    long read_at(void* dst, std::size_t n, std::uint64_t offset) const;
    // The file's length; for a pipe, what it brings until its writer closes
    // it.  -1 with error() set when that cannot be had.
    long long length() const;
    // Reads the whole file into `out`, refusing one longer than `max_bytes`.
    bool read_all(std::vector<std::uint8_t>& out, std::size_t max_bytes) const;
    // Reads a regular file of at most `max_bytes` (its length as opened)
    // in one call, so that every later read_at is served from memory.
    // False, with nothing changed, where the file is longer, not regular,
    // of unknown length, or no longer that length; reads then go to the
    // file as before.
    bool hold_whole(std::size_t max_bytes);
    // Why the last call failed: "cannot open: No such file or directory",
    // "cannot read: Is a directory", ...
    const std::string& error() const { return error_; }

private:
    // Reads what a pipe or FIFO brings at once; closes it with error() set
    // when nothing writes to it.  Out of line, with its 64 KiB buffer, so
    // that opening a plain file carries neither.
    [[gnu::noinline]] void start_stream();
    // read_at for a stream: from what is held, read on as far as needed.
    [[gnu::noinline]] long read_held_at(void* dst, std::size_t n, std::uint64_t offset) const;
    // read_at for a file whose first pread fell short: read on in turns
    // from the start, through interruptions, to the end of the file.
    [[gnu::noinline]] long read_file_at(void* dst, std::size_t n, std::uint64_t offset) const;
    // Reads a stream on until `want` bytes are held or it ends.
    bool fill_to(std::uint64_t want) const;
    long fail(const std::string& what, int error_number) const;

    int fd_ = -1;
    bool regular_ = false; // a regular file, by the open's fstat
    bool stream_ = false; // a pipe or FIFO, read into `held_`
    bool whole_ = false; // a regular file held in `held_` by hold_whole
    long long opened_length_ = -1; // a regular file's length when opened; -1: ask
    mutable bool ended_ = false; // the stream's writer has closed it
    mutable std::vector<std::uint8_t> held_;
    mutable std::string error_;
};
