/*
 * Wraps Linux file calls so that failures come back as IoError values and descriptors close
 * themselves through Fd. The larger operations build on these: replace_file writes and flushes a
 * temporary, renames it into place and flushes the folder; the renames that must not overwrite try
 * RENAME_NOREPLACE before their fallbacks; copying tries a clone, then copy_file_range, then plain
 * reads and writes. Flush and rename calls can be passed in, which lets a caller substitute its
 * own. The only changing state shared between calls is the counter for temporary names.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/fault_point.h"

namespace pelk::platform {

Fd& Fd::operator=(Fd&& o) noexcept {
  // Without this check a move onto itself would close the descriptor it is meant to keep.
  if (this != &o) {
    reset();
    fd_ = o.release();
  }
  return *this;
}

Fd::~Fd() { reset(); }

// Gives the descriptor up without closing it; closing it is then the caller's duty.
int Fd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

IoResult<Fd> open_file(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from passing to programs started by exec.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Err(IoError::last("open " + path));
  return Fd(fd);
}

// O_NOFOLLOW refuses a symbolic link only as the last component; links among the folders before it
// are still followed.
IoResult<Fd> open_nofollow(const std::string& path, int flags, mode_t mode) {
  return open_file(path, flags | O_NOFOLLOW, mode);
}

IoResult<void> write_all(int fd, std::span<const uint8_t> bytes, std::string_view path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err(IoError::last("write " + std::string(path)));
    }
    // write may take fewer bytes than it was given, so the next round goes on from here.
    done += static_cast<size_t>(n);
  }
  return {};
}

IoResult<void> write_all(int fd, std::string_view bytes, std::string_view path) {
  return write_all(fd, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                   path);
}

IoResult<std::string> read_file(const std::string& path) {
  PELK_ASSIGN(Fd fd, open_file(path, O_RDONLY));
  // Read straight into a buffer of the file's size, so a large file costs one copy out of the
  // kernel and no regrowth; a file that grows meanwhile is read on to its end all the same.
  struct stat st {};
  size_t size = 0;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) size = static_cast<size_t>(st.st_size);
  // The extra byte leaves room for the read that reports the end: a 10-byte file gets 11 bytes,
  // fills 10 and meets the end without growing.
  std::string out(size + 1, '\0');
  size_t got = 0;
  for (;;) {
    // A read of length 0 would look like the end of the file, so a full buffer grows first. A file
    // that reports size 0 starts at 1 byte and goes to 65537.
    if (got == out.size()) out.resize(out.size() + std::max<size_t>(out.size(), 65536));
    ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err(IoError::last("read " + path));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return out;
}

// Fewer than len bytes means the file ended, which is no error. pread leaves the descriptor's own
// position alone.
IoResult<size_t> pread_full(int fd, void* buf, size_t len, uint64_t offset, std::string_view path) {
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buf);
  while (done < len) {
    ssize_t n = ::pread(fd, p + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err(IoError::last("read " + std::string(path)));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

IoResult<void> full_flush(int fd, std::string_view path) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Err(IoError::last("flush " + std::string(path)));
  return {};
}

// A new or renamed entry is part of the folder's data, so flushing the file alone does not make
// its name durable.
IoResult<void> flush_folder(const std::string& dir, FlushFn flush) {
  PELK_ASSIGN(Fd fd, open_file(dir, O_RDONLY | O_DIRECTORY));
  return (flush ? flush : full_flush)(fd.get(), dir);
}

// "a/b" gives "a", "/a" gives "/" and "a" gives ".", so the result can be opened as a folder.
std::string folder_of(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// "/a/b//" gives "b", while "/" keeps its slash in the loop and gives an empty string.
std::string last_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string join(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

namespace {

// Empty and "." parts drop out, so "a//b/./c/" and "a/b/c" give the same list; ".." stays as
// written and no link is resolved.
std::vector<std::string_view> path_components(std::string_view p) {
  std::vector<std::string_view> out;
  while (!p.empty()) {
    size_t slash = p.find('/');
    std::string_view c = p.substr(0, slash);
    if (!c.empty() && c != ".") out.push_back(c);
    if (slash == std::string_view::npos) break;
    p.remove_prefix(slash + 1);
  }
  return out;
}

}  // namespace

bool same_path_text(std::string_view a, std::string_view b) {
  return path_components(a) == path_components(b);
}

namespace {

std::atomic<uint64_t> g_temp_counter{0};

bool names_a_file(std::string_view path) {
  if (path.empty() || path.back() == '/') return false;
  std::string last = last_component(path);
  return !last.empty() && last != "." && last != ".." && last != "/";
}

}  // namespace

IoResult<void> replace_file(const std::string& path, std::string_view bytes, mode_t mode, FlushFn flush) {
  if (flush == nullptr) flush = full_flush;
  if (!names_a_file(path)) return Err(IoError{EINVAL, path + " names no file"});
  // The temporary lies beside the target because rename cannot cross file systems. The process id
  // and the counter keep concurrent writers apart, as in record.4711.0.tmp; is_replace_temporary
  // recognises this form, so the two must change together.
  std::string temp = path + "." + std::to_string(::getpid()) + "." +
                     std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
  auto fail = [&](IoError e) -> IoResult<void> {
    ::unlink(temp.c_str());
    return Err(std::move(e));
  };
  auto opened = open_file(temp, O_WRONLY | O_CREAT | O_EXCL, mode);
  // Returns without fail: with O_EXCL the name may belong to an existing file, which must not be
  // unlinked.
  if (!opened) return Err(std::move(opened).error());
  Fd fd = std::move(opened).value();
  PELK_FAULT_POINT("replace_file.created");
  // Written in pieces so a crash test can stop the process part-way through the bytes.
  constexpr size_t kPiece = 64 * 1024;
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    auto w = write_all(fd.get(), bytes.substr(at, kPiece), temp);
    if (!w) return fail(std::move(w).error());
    PELK_FAULT_POINT("replace_file.wrote");
  }
  // The bytes must be on disk before the rename, or a power cut could leave the target's name on
  // incomplete contents.
  if (auto f = flush(fd.get(), temp); !f) return fail(std::move(f).error());
  PELK_FAULT_POINT("replace_file.flushed");
  fd.reset();
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(IoError::last("rename " + temp + " to " + path));
  PELK_FAULT_POINT("replace_file.renamed");
  // The temporary's name is gone by now, so nothing is unlinked; the new bytes stand even though
  // an error is returned.
  if (auto f = flush_folder(folder_of(path), flush); !f) {
    return Err(IoError{f.error().code, path + " is in place, but its folder could not be flushed (" +
                                           f.error().text + "), so a power cut can still undo it"});
  }
  return {};
}

bool is_replace_temporary(std::string_view name, std::string_view target_name) {
  if (name.size() <= target_name.size() + 5 || name.substr(0, target_name.size()) != target_name) return false;
  std::string_view rest = name.substr(target_name.size());
  if (rest.front() != '.' || rest.substr(rest.size() - 4) != ".tmp") return false;
  // For the target "record", "record.4711.0.tmp" has been cut to ".4711.0.tmp" and now becomes
  // "4711.0". One dot with digits on both sides passes; a second dot fails the digit test.
  rest = rest.substr(1, rest.size() - 5);
  auto dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= rest.size()) return false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i != dot && (rest[i] < '0' || rest[i] > '9')) return false;
  }
  return true;
}

IoResult<void> settle_file(const std::string& path, FlushFn flush) {
  if (flush == nullptr) flush = full_flush;
  PELK_ASSIGN(Fd fd, open_file(path, O_RDONLY));
  // Contents first, then the folder entry that leads to them, the same order as in replace_file.
  PELK_TRY(flush(fd.get(), path));
  return flush_folder(folder_of(path), flush);
}

namespace {

int live_rename_noreplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// The answers of a file system that does not offer RENAME_NOREPLACE.
bool lacks_noreplace_flag(int e) { return e == EINVAL || e == ENOSYS || e == ENOTSUP || e == EOPNOTSUPP; }

IoResult<std::vector<std::string>> entry_names(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return Err(IoError::last("list " + folder));
  std::vector<std::string> names;
  // readdir answers null both at the end and on an error, so errno is cleared before each call to
  // tell the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  // Saved before closedir, which may change errno.
  const int e = errno;
  ::closedir(dir);
  if (e != 0) return Err(IoError::from_errno("list " + folder, e));
  return names;
}

// Moves the entries of one folder into another; where one will not move, those moved go back.
IoResult<void> move_entries(const std::string& from, const std::string& to, const RenameCalls& calls) {
  // The names are all gathered before the first move, so the folder is not changed while it is
  // being listed.
  PELK_ASSIGN(const std::vector<std::string> names, entry_names(from));
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string a = join(from, names[i]), b = join(to, names[i]);
    if (calls.rename(a.c_str(), b.c_str()) == 0) continue;
    // Taken before the moves back, which can change errno. A failure at index 2 sends entries 1
    // and 0 back, in that order.
    IoError failed = IoError::last("rename " + a + " to " + b);
    while (i-- > 0) calls.rename(join(to, names[i]).c_str(), join(from, names[i]).c_str());
    return Err(std::move(failed));
  }
  return {};
}

// Inode numbers are unique only within one device, so both are compared.
bool same_entry(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

}  // namespace

const RenameCalls& RenameCalls::live() {
  static const RenameCalls calls{live_rename_noreplace, ::link};
  return calls;
}

IoResult<void> rename_exclusive(const std::string& from, const std::string& to, const RenameCalls& calls) {
  if (calls.rename_noreplace(from.c_str(), to.c_str()) == 0) return {};
  int e = errno;
  // Other answers, such as EEXIST for a target that is there, are final and get no fallback.
  if (!lacks_noreplace_flag(e)) return Err(IoError::from_errno("rename " + from + " to " + to, e));
  // No RENAME_NOREPLACE here: a hard link refuses an existing target just the same, and the source
  // name goes only once the target holds the file.
  if (calls.link(from.c_str(), to.c_str()) != 0) {
    e = errno;
    // Linux answers EPERM for a file system without hard links, others ENOTSUP.
    if (e == EPERM || e == ENOTSUP || e == EOPNOTSUPP) {
      return Err(IoError{ENOTSUP, "rename " + from + " to " + to +
                                      ": this volume has neither an exclusive rename nor hard links"});
    }
    return Err(IoError::from_errno("link " + from + " to " + to, e));
  }
  // If this fails, both names lead to the same file and the caller gets the error.
  if (::unlink(from.c_str()) != 0) return Err(IoError::last("unlink " + from));
  return {};
}

bool lacks_exclusive_rename(const IoError& e) { return e.code == ENOTSUP; }

// Without the flag, this claims the target name with an empty placeholder, whose creation fails if
// the name is taken, and renames the source over it. The placeholder matches the source's kind
// because rename puts a folder only over an empty folder and a file only over a non-folder.
IoResult<void> rename_reserving(const std::string& from, const std::string& to, const RenameCalls& calls) {
  const std::string what = "rename " + from + " to " + to;
  if (calls.rename_noreplace(from.c_str(), to.c_str()) == 0) return {};
  if (!lacks_noreplace_flag(errno)) return Err(IoError::last(what));
  struct stat source {};
  // lstat, so a link to a folder counts as a link and gets a file as its placeholder.
  if (::lstat(from.c_str(), &source) != 0) return Err(IoError::last(what));
  const bool folder = S_ISDIR(source.st_mode);
  if (folder) {
    if (::mkdir(to.c_str(), 0700) != 0) return Err(IoError::last("reserve " + to));
  } else {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Err(IoError::last("reserve " + to));
    ::close(fd);
  }
  struct stat reserved {};
  // Notes which entry was created, so the cleanup can tell it from one that took the name later.
  const bool noted = ::lstat(to.c_str(), &reserved) == 0;
  if (calls.rename(from.c_str(), to.c_str()) == 0) return {};
  IoError failed = IoError::last(what);
  // A folder that will not go over its placeholder has its entries moved in one by one. The
  // placeholder was made with 0700, so it takes the source's mode afterwards.
  if (folder) {
    auto moved = move_entries(from, to, calls);
    if (moved.ok()) {
      ::chmod(to.c_str(), source.st_mode & 07777);
      ::rmdir(from.c_str());
      return {};
    }
    failed = std::move(moved.error());
  }
  struct stat now {};
  // The placeholder is removed only if the name still leads to it, and a file only while it is
  // empty, so bytes written there meanwhile stay. rmdir itself refuses a folder with entries.
  if (noted && ::lstat(to.c_str(), &now) == 0 && same_entry(now, reserved)) {
    if (folder) {
      ::rmdir(to.c_str());
    } else if (now.st_size == 0) {
      ::unlink(to.c_str());
    }
  }
  return Err(std::move(failed));
}

std::string_view describe(CloneOutcome o) { return o == CloneOutcome::cloned ? "cloned" : "copied whole"; }

IoResult<CloneOutcome> copy_contents(int in, int out, std::string_view src_name, std::string_view dst_name) {
  const std::string src(src_name), dst(dst_name);
  if (::ioctl(out, FICLONE, in) == 0) return CloneOutcome::cloned;
  int e = errno;
  // These answers mean that the files cannot share blocks, for example EXDEV across file systems,
  // so copying goes on. Others, such as ENOSPC, are returned.
  if (e != EXDEV && e != EOPNOTSUPP && e != ENOTTY && e != EINVAL && e != ENOTSUP) {
    return Err(IoError::from_errno("clone " + src + " to " + dst, e));
  }
  struct stat st {};
  if (::fstat(in, &st) != 0) return Err(IoError::last("stat " + src));
  off_t left = st.st_size;
  bool use_read_write = false;
  while (left > 0 && !use_read_write) {
    // Null offsets make both descriptors' positions advance, so each round starts where the last
    // one ended.
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        use_read_write = true;
        break;
      }
      return Err(IoError::last("copy " + src + " to " + dst));
    }
    if (n == 0) break;
    left -= n;
  }
  if (use_read_write) {
    // With a size of 100 and 40 left, the plain copy resumes at 60. It then reads to the end of
    // the file, not just to the size noted.
    off_t at = st.st_size - left;
    char buf[1 << 16];
    for (;;) {
      auto got = pread_full(in, buf, sizeof buf, static_cast<uint64_t>(at), src);
      if (!got) return Err(std::move(got).error());
      if (*got == 0) break;
      if (::lseek(out, at, SEEK_SET) < 0) return Err(IoError::last("seek " + dst));
      auto w = write_all(out, std::span<const uint8_t>(reinterpret_cast<uint8_t*>(buf), *got), dst);
      if (!w) return Err(std::move(w).error());
      at += static_cast<off_t>(*got);
    }
  }
  return CloneOutcome::copied_whole;
}

IoResult<CloneOutcome> clone_or_copy(const std::string& src, const std::string& dst, mode_t mode) {
  PELK_ASSIGN(Fd in, open_file(src, O_RDONLY));
  // O_EXCL makes an existing dst fail here, ahead of the unlink below, which therefore removes
  // only a file this call created.
  PELK_ASSIGN(Fd out, open_file(dst, O_WRONLY | O_CREAT | O_EXCL, mode));
  auto copied = copy_contents(in.get(), out.get(), src, dst);
  if (!copied) {
    out.reset();
    ::unlink(dst.c_str());
  }
  return copied;
}

IoResult<bool> narrow_mode(int fd, mode_t allowed, std::string_view path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Err(IoError::last("stat " + std::string(path)));
  mode_t bits = st.st_mode & 07777;
  // Bits are only taken away: 0755 with 0700 allowed has 0055 too many and becomes 0700, while
  // 0600 already fits and gives false.
  if ((bits & ~allowed) == 0) return false;
  if (::fchmod(fd, bits & allowed) != 0) return Err(IoError::last("chmod " + std::string(path)));
  return true;
}

IoResult<void> make_private_folder(const std::string& path) {
  if (path.empty()) return Err(IoError{EINVAL, "an empty path names no folder"});
  std::string at;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    // "/a/b" yields an empty text, which is skipped, then "/a" and "/a/b". A folder that exists
    // already keeps its mode.
    at = path.substr(0, slash);
    i = slash + 1;
    if (at.empty()) continue;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return Err(IoError::last("mkdir " + at));
  }
  struct stat st {};
  // mkdir answers EEXIST for a plain file as well, so the final path is checked to be a folder.
  if (::stat(path.c_str(), &st) != 0) return Err(IoError::last("stat " + path));
  if (!S_ISDIR(st.st_mode)) return Err(IoError{ENOTDIR, path + " is not a folder"});
  return {};
}

// A length of 0 means up to the end of the file. This is only advice, so the result is ignored.
void drop_cached_pages(int fd) { (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

}  // namespace pelk::platform
