// OutFile: an output file that replaces its target only when complete.
//
// The path's folder is opened in one call that refuses any link on the way
// (openat2); where there is a link, or no such call, the path is walked one
// component at a time on open folder descriptors.  Either way what was
// checked is what gets replaced: no link swapped in later can redirect the
// output.  A symbolic link is followed (the file it names is
// replaced and the link stays) unless it lies in a sticky, world-writable
// folder and belongs to neither the caller nor the folder's owner; a regular
// file or FIFO found there under the same condition is refused rather than
// written.  These are the rules of the kernel's protected_symlinks,
// protected_regular and protected_fifos, applied whatever those settings.
//
// A regular file (or a new one) is written as a file with no name in the
// target's folder (O_TMPFILE; a private, named temporary where the file
// system has none), given the old file's owner, group and mode, and put in
// place by commit().  No call is spent on what the new file surely has
// already: the owner and group, where the caller owns the old file and the
// folder's rules give a new file its group; the mode, from the second output
// into a folder on, where it has no set-ID bits, the umask (read once a
// process) takes none of them away and the folder has no default ACL.  A
// replaced file's owner may write it by its own bits alone, so that is not
// asked of the kernel either.  commit() links the file under the target's
// name when there was none, else under a temporary name, renamed over the
// target.  A temporary name never outlives the process: it is removed when
// the process gets SIGINT, SIGTERM or SIGHUP, before it ends with the signal's usual
// status, and a small guard process (one per process, started at its first
// temporary name and told of each one before it exists and once it is gone;
// a child that ends with no signal, so no plain wait() sees it) removes it
// if the process is killed outright (SIGKILL).  The folder of the
// last output stays open for the next one, used again only while the path
// still names it.  Outputs that name a descriptor (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N) are written through it, at its offset,
// appending where it appends; devices and FIFOs are written
// directly, and a FIFO nobody reads is refused at once.  Every short write
// (a full disk, a file size limit: SIGXFSZ is ignored once an OutFile opens)
// is an error.  On any failure, or when the object goes away uncommitted,
// the target is left as it was.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace fileio_detail {
struct OutputTarget; // what the walk of an output path found
} // namespace fileio_detail

class OutFile {
public:
    OutFile() = default;
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Prepares `path` for writing.  False on failure; error() says why.
    bool open(std::string_view path);
    // Appends `n` bytes.  False once anything has failed, and after commit.
    bool write(const void* data, std::size_t n)
    {
        if (fd_ >= 0 && !failed_ && n < kBufferBytes - buffered_) { // the common case
            std::memcpy(buffer_.get() + buffered_, data, n);
            buffered_ += n;
            return true;
        }
        return write_through(data, n);
    }
    // Appends a 16-bit value, little-endian.
    bool write_le16(std::uint16_t value);
    // Writes out what is buffered, closes, and puts the file in place.
    // False on failure, with the target untouched.
    bool commit();
    // From now on every open makes a named temporary, as on a file system
    // without O_TMPFILE (for tests of that path; false: back to normal).
    static void use_named_temporaries(bool named);
    // Why the last call failed, e.g. "cannot write: No space left on device";
    // never empty after a call returned false.
    const std::string& error() const { return error_; }

private:
    using Target = fileio_detail::OutputTarget;
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    // write() when the bytes do not simply go into the buffer.
    bool write_through(const void* data, std::size_t n);

    bool fail(const char* what, int error_number);
    bool fail_text(std::string text);
    bool flush();
    bool write_all(const void* data, std::size_t n);
    bool open_descriptor(int number);
    bool open_special(const Target& target);
    bool open_beside(Target&& target); // takes its folder
    bool open_named_temporary();
    // How a temporary name beside the target is filled.
    enum class TempFill { new_file, link_open_file };
    // Finds a free temporary name beside the target and fills it as `how`
    // says; the signal handler knows the name first.
    bool claim_temporary(TempFill how);
    // Fills the temporary `name` as `how` says: 0, or the errno.
    int fill_temporary(TempFill how, const char* name);
    bool put_in_place();
    bool link_temporary();
    // Closes the file and renames its temporary name over the target.
    bool rename_over_target();
    // Closes the file, which already has the target's name.
    bool close_in_place();
    // Has the process's guard (started at the first call) remove the
    // temporary `name` beside the target should this process die while it
    // exists (`file`: the file it is to name, or -1 when not yet made).
    // Without a guard (no process could be made) the name is removed on the
    // normal paths and signals alone.
    void start_guard(const char* name, int file);
    // Tells the guard the name is dealt with (`renamed`: into place).
    void dismiss_guard(bool renamed = false);
    void discard();
    // Closes the target's folder, or keeps it for the next output in it.
    void release_folder();

    int fd_ = -1; // what is written
    int dir_fd_ = -1; // the target's folder (replacing only)
    std::string name_; // the target's name in it
    std::string folder_text_; // the text naming that folder; empty: none
    bool folder_known_ = false; // its identity below found yet
    dev_t folder_dev_ = 0;
    ino_t folder_ino_ = 0;
    static constexpr std::size_t kTempNameBytes = 256;
    char temp_name_[kTempNameBytes] = {}; // a named temporary in it; empty: none
    int temp_slot_ = -1; // its entry in the table the signal handler cleans
    bool replacing_ = false; // false: written directly
    bool target_missing_ = false; // replacing: no file had the target's name
    std::uint32_t guard_id_ = 0; // the guard's note of the temporary name; 0: none
    bool guard_knows_file_ = false; // the guard has the file the name is to name
    bool failed_ = false;
    mode_t mode_ = 0; // permission bits the file gets at commit
    bool keep_owner_ = false; // give it the old file's owner and group
    bool mode_at_creation_ = false; // the file with no name may be made with `mode_`
    bool mode_given_ = false; // it was: no fchmod at commit
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t buffered_ = 0;
    std::string error_;
};

// True when `path`, as an output, is the file (or pipe) standard output
// writes to; a shared character device (a terminal, /dev/null) does not
// count.
bool output_is_standard_output(std::string_view path);

// When `path` is standard output's file: from now on the process's console
// text (C stdout) goes to standard error, while outputs naming descriptor 1
// still reach the original file.  Call before anything is printed.
void keep_standard_output_for(std::string_view path);

// Puts the `n` bytes at `data` in place of `path` whole, through OutFile.
// False with `error` set (OutFile's reason) when it cannot, `path` then left
// as it was.
bool write_file_bytes(const std::string& path, const void* data, std::size_t n, std::string& error);
