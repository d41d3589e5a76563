// Files: descriptors, full flushes, whole-file replacement, exclusive rename, clones and private
// modes. Every open adds O_CLOEXEC. Thread-safe: these functions keep no shared state except the
// process-wide counter that names temporary files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace pelk::platform {

// An owned file descriptor, closed when dropped.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

// open(2) with O_CLOEXEC; the error text names the path.
IoResult<Fd> open_file(const std::string& path, int flags, mode_t mode = 0600);
// The same with O_NOFOLLOW, for paths another party could swap for a link.
IoResult<Fd> open_nofollow(const std::string& path, int flags, mode_t mode = 0600);

IoResult<void> write_all(int fd, std::span<const uint8_t> bytes, std::string_view path);
IoResult<void> write_all(int fd, std::string_view bytes, std::string_view path);
IoResult<std::string> read_file(const std::string& path);
// Reads up to len bytes at offset, retrying short reads; answers how many it got (fewer only at
// the end of the file).
IoResult<size_t> pread_full(int fd, void* buf, size_t len, uint64_t offset, std::string_view path);

using FlushFn = IoResult<void> (*)(int fd, std::string_view path);

// fsync, retried on EINTR. On this platform it is the full flush to the device.
IoResult<void> full_flush(int fd, std::string_view path);
// Opens a folder O_DIRECTORY and flushes it, so a rename or create in it survives a power cut.
IoResult<void> flush_folder(const std::string& dir, FlushFn flush = nullptr);

// The folder part of a path ("." when it has none) and its last component.
std::string folder_of(std::string_view path);
std::string last_component(std::string_view path);
std::string join(std::string_view a, std::string_view b);
// True when two paths have the same components, ignoring repeated slashes and "." components
// ("/a//b/./c" and "/a/b/c/" agree); links are not followed.
bool same_path_text(std::string_view a, std::string_view b);

// Replaces path whole: writes bytes to a new temporary beside it (name + ".{pid}.{n}.tmp", created
// exclusively with `mode`), flushes it, renames it over path, flushes the folder. A failure before
// the rename removes the temporary and leaves the old file untouched. A failing folder flush after
// the rename answers "{path} is in place, but its folder could not be flushed ({why}), so a power
// cut can still undo it". A path with no file name answers "{path} names no file".
// `flush` is the full flush used for the file and the folder (full_flush unless a caller needs its
// own, e.g. one that reports a weaker fallback).
IoResult<void> replace_file(const std::string& path, std::string_view bytes, mode_t mode = 0600,
                            FlushFn flush = nullptr);
// The name replace_file would give its next temporary for path (for tests and sweepers).
bool is_replace_temporary(std::string_view name, std::string_view target_name);

// Opens a written file (or a folder), flushes it, then flushes the folder that holds it.
IoResult<void> settle_file(const std::string& path, FlushFn flush = nullptr);

// The two system calls an exclusive rename is made of. Each answers 0, or -1 with errno set. Tests
// stand in for a file system that offers neither (the FAT family), which this kernel cannot mount.
struct RenameCalls {
  int (*rename_noreplace)(const char* from, const char* to);  // renameat2(RENAME_NOREPLACE)
  int (*link)(const char* from, const char* to);              // link(2)
  int (*rename)(const char* from, const char* to) = ::rename;  // rename(2), over a reservation
  static const RenameCalls& live();
};

// Renames from to to, refusing (EEXIST) when to exists. Uses renameat2(RENAME_NOREPLACE); where the
// file system does not offer it, falls back to link(2) then unlink(2) of the source, which also
// refuses an existing target. Where it offers neither, fails with ENOTSUP and "rename {from} to
// {to}: this volume has neither an exclusive rename nor hard links", changing nothing; callers tell
// that answer apart with lacks_exclusive_rename.
IoResult<void> rename_exclusive(const std::string& from, const std::string& to,
                                const RenameCalls& calls = RenameCalls::live());
bool lacks_exclusive_rename(const IoError& e);

// Renames a file or a folder to `to`, never replacing what is there (EEXIST). Where the file system
// refuses renameat2's no-replace flag (some shares do), `to` is reserved first, made exclusively (an
// empty folder for a folder, an empty file for anything else; "reserve {to}: …" when that fails),
// and `from` renamed over its own reservation. A folder the file system will not rename even over
// an empty one moves its entries into the reservation instead, and goes once empty. What fails
// after the reservation is undone: entries moved go back, and the reservation is removed while it is
// still the empty one made here. Uses calls.rename_noreplace and calls.rename.
IoResult<void> rename_reserving(const std::string& from, const std::string& to,
                                const RenameCalls& calls = RenameCalls::live());

enum class CloneOutcome { cloned, copied_whole };
// Copies src to a new file dst (O_EXCL, `mode`), sharing extents with FICLONE when the file system
// can; EXDEV, EOPNOTSUPP, ENOTTY and EINVAL fall back to copy_file_range and then read/write.
IoResult<CloneOutcome> clone_or_copy(const std::string& src, const std::string& dst, mode_t mode = 0600);
// The same between two open files, out empty and writable; the names are for the error texts.
IoResult<CloneOutcome> copy_contents(int in, int out, std::string_view src_name, std::string_view dst_name);
std::string_view describe(CloneOutcome o);  // "cloned" or "copied whole"

// Narrows the file's permission bits to at most `allowed` through the descriptor; answers whether
// anything changed.
IoResult<bool> narrow_mode(int fd, mode_t allowed, std::string_view path);
// Creates a folder 0700 (and its missing parents 0700); an existing folder is kept as it is.
IoResult<void> make_private_folder(const std::string& path);

// Tells the kernel the file's cached pages are no longer wanted ("no cache" reads).
void drop_cached_pages(int fd);

}  // namespace pelk::platform
