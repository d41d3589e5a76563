/*
 * Turns share operations into Linux calls on descriptors: a path is opened component-wise down to
 * its parent folder, and the last name is then opened, removed or renamed relative to that parent.
 * Opening yields a handle that owns its descriptor and holds the backend by shared pointer, so the
 * root and streams descriptors outlive it. Operations by identity first walk the tree for the
 * inode, then take the same route as those by path. Scripted operations pass through the script
 * before they touch the disk, and errno values become SMB errors in one place.
 */
#include "smb/server/testing/directory_backend.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "smb/protocol/filetime.h"

namespace pelk::smb::testing {
namespace {

using platform::Fd;

// With these flags openat2 fails with ELOOP on a symbolic link and with EXDEV on a path that would
// leave the starting folder; smb_error_of turns both into AccessDenied.
constexpr uint64_t kResolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
// Birth time is a request, not a promise: statx clears its bit in stx_mask when the file system
// has none, which entry_of checks.
constexpr unsigned kStatMask = STATX_BASIC_STATS | STATX_BTIME;

// openat2 under `dirfd`: no path reaches above it and no link is followed.
int open_beneath(int dirfd, const std::string& rel, uint64_t flags, mode_t mode = 0) {
  // The struct starts zeroed because openat2 rejects unknown non-zero fields. It also answers
  // EINVAL to a mode without O_CREAT, hence the condition on mode. As with open, the result is -1
  // with errno set on failure, so callers must read errno before another call changes it.
  open_how how{};
  how.flags = flags | O_CLOEXEC;
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = kResolve;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, dirfd, rel.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != EINTR) return static_cast<int>(fd);
  }
}

// The first n components joined with "/"; "." for none.
std::string relative(const SmbPath& p, size_t n) {
  // For the components a, b, c, n = 2 gives "a/b" and n = 3 gives "a/b/c". The "." for none lets
  // openat2 open the starting folder itself, since an empty path would fail.
  if (n == 0) return ".";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += '/';
    out += p.components[i];
  }
  return out;
}

// The folder that holds the path's last component. A missing or non-folder component on the way
// is PathNotFound.
SmbResult<Fd> open_parent(int root, const SmbPath& p) {
  // The path must have at least one component, or size() - 1 wraps around; callers deal with the
  // share's root first. For "a/b.txt" this opens "a", for "b.txt" the root. O_PATH is enough, as
  // the descriptor only anchors later calls by name.
  const int fd = open_beneath(root, relative(p, p.components.size() - 1), O_PATH | O_DIRECTORY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Err(SmbError(SmbError::PathNotFound));
    return Err(smb_error_of(errno, "open " + relative(p, p.components.size() - 1)));
  }
  return Fd(fd);
}

// The name comes from the caller because statx knows none; this is how list_dir can label folders
// "." and "..".
DirEntry entry_of(const struct statx& st, std::string name) {
  auto ft = [](const statx_timestamp& t) { return filetime_from_unix(t.tv_sec, t.tv_nsec); };
  DirEntry e;
  e.name = std::move(name);
  e.size = st.stx_size;
  // statx counts blocks in units of 512 bytes whatever the file system's block size: 8 blocks are
  // 4096 bytes allocated. For a sparse file this can be less than size.
  e.alloc = st.stx_blocks * 512;
  e.accessed = ft(st.stx_atime);
  e.written = ft(st.stx_mtime);
  e.changed = ft(st.stx_ctime);
  // Without a birth time the last write is the closest a file system tells.
  e.created = (st.stx_mask & STATX_BTIME) ? ft(st.stx_btime) : e.written;
  e.file_id = st.stx_ino;
  e.is_dir = S_ISDIR(st.stx_mode);
  return e;
}

// With AT_EMPTY_PATH and an empty name it describes dirfd itself, which may then be a plain file.
// A link is described as itself and not its target, so callers can test for S_ISLNK and refuse it.
SmbResult<struct statx> stat_at(int dirfd, const char* name, int flags) {
  struct statx st{};
  if (::statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW, kStatMask, &st) != 0) {
    return Err(smb_error_of(errno, std::string("statx ") + name));
  }
  return st;
}

// What open_in hands to the handle. writable records that the descriptor was opened O_RDWR, and
// the handle's write, truncate and copy check it later; created tells open whether to report an
// addition.
struct Opened {
  Fd fd;
  bool is_dir = false;
  bool writable = false;
  bool created = false;
};

// Opens or creates `name` in the folder `parent` as the disposition says.
SmbResult<Opened> open_in(int parent, const std::string& name, const OpenOptions& o, bool read_only,
                          bool may_be_folder) {
  // The type is looked up first because the choice of error and open flags depends on whether the
  // name exists and whether it is a folder. A failure other than ENOENT is returned at once, so
  // that an unreadable name is not mistaken for a free one.
  struct statx st{};
  const bool exists = ::statx(parent, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) == 0;
  if (!exists && errno != ENOENT) return Err(smb_error_of(errno, "statx " + name));
  const bool truncating = o.disposition == Disposition::Overwrite || o.disposition == Disposition::OverwriteIf;
  Opened out;
  if (!exists) {
    // Open and Overwrite demand an existing item; the other dispositions go on to create one.
    if (o.disposition == Disposition::Open || o.disposition == Disposition::Overwrite) {
      return Err(SmbError(SmbError::NotFound));
    }
    if (read_only) return Err(SmbError(SmbError::AccessDenied));
    if (o.directory) {
      // Streams are plain files in their sidecar folder, so the stream path passes false for
      // may_be_folder and a request for a directory ends here.
      if (!may_be_folder) return Err(SmbError(SmbError::NotSupported));
      if (::mkdirat(parent, name.c_str(), 0700) != 0) return Err(smb_error_of(errno, "mkdir " + name));
      out.is_dir = true;
      out.fd = Fd(open_beneath(parent, name, O_RDONLY | O_DIRECTORY));
    } else {
      out.writable = true;
      // O_EXCL covers the gap since the lookup: if another creator took the name meanwhile, this
      // fails with EEXIST, reported as Exists, and does not open that other file as if it were
      // new. A new file is writable even when the options did not ask for writing.
      out.fd = Fd(open_beneath(parent, name, O_RDWR | O_CREAT | O_EXCL, 0600));
    }
    if (!out.fd.valid()) return Err(smb_error_of(errno, "open " + name));
    out.created = true;
    return out;
  }
  if (o.disposition == Disposition::Create) return Err(SmbError(SmbError::Exists));
  // Refused before any open, so a link gives AccessDenied whatever the remaining options are.
  if (S_ISLNK(st.stx_mode)) return Err(SmbError(SmbError::AccessDenied));
  out.is_dir = S_ISDIR(st.stx_mode);
  if (o.directory && !out.is_dir) return Err(SmbError(SmbError::NotADirectory));
  if (o.non_directory && out.is_dir) return Err(SmbError(SmbError::IsDirectory));
  if (out.is_dir) {
    if (truncating) return Err(SmbError(SmbError::IsDirectory));
    out.fd = Fd(open_beneath(parent, name, O_RDONLY | O_DIRECTORY));
  } else {
    // Truncation changes the file, so it counts as writing: Overwrite with o.write false still
    // opens O_RDWR and still fails on a read-only share. The check stands before the open because
    // O_TRUNC would empty the file right there.
    out.writable = o.write || truncating;
    if (out.writable && read_only) return Err(SmbError(SmbError::AccessDenied));
    out.fd = Fd(open_beneath(parent, name, (out.writable ? O_RDWR : O_RDONLY) | (truncating ? O_TRUNC : 0)));
  }
  if (!out.fd.valid()) return Err(smb_error_of(errno, "open " + name));
  return out;
}

// The sidecar folder of one file's streams; made when `create`.
SmbResult<Fd> stream_folder(int streams, uint64_t inode, bool create) {
  // Inode 42 has its streams in the folder "42". Naming by inode and not by path lets streams
  // follow a file through a rename with nothing to move.
  const std::string name = std::to_string(inode);
  // EEXIST is success here: an earlier stream, or another opener at the same moment, made the
  // folder. Without create, a missing folder comes back as NotFound from the open below.
  if (create && ::mkdirat(streams, name.c_str(), 0700) != 0 && errno != EEXIST) {
    return Err(smb_error_of(errno, "mkdir " + name));
  }
  const int fd = open_beneath(streams, name, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return Err(smb_error_of(errno, "open " + name));
  return Fd(fd);
}

// Each entry of an open folder but "." and "..", read through a descriptor of its own so that
// listings running at once do not share a position.
SmbResult<std::vector<std::string>> names_in(int dirfd) {
  // Opening "." makes a new open file description with its own read position; dup would share the
  // position with dirfd. Once fdopendir succeeds the stream owns fd, and closedir closes it.
  const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Err(smb_error_of(errno, "open folder"));
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return Err(smb_error_of(errno, "read folder"));
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(d);
  // readdir gives no useful order, so sorting makes listings, and the walk in find_inode,
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Depth-first search that leaves the path in trail. A name is pushed before its inode is compared
// and popped when its subtree has no match, so trail is unchanged on false and complete on true.
// With folder a holding b.txt of the wanted inode, trail grows to a, then a, b.txt. An entry that
// vanishes or cannot be read is skipped. The starting folder's own inode is not compared, and of
// several hard links the first one reached wins.
bool find_inode(int dirfd, uint64_t inode, std::vector<std::string>& trail) {
  auto names = names_in(dirfd);
  if (!names.ok()) return false;
  for (const std::string& n : *names) {
    struct statx st{};
    if (::statx(dirfd, n.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_TYPE, &st) != 0) continue;
    trail.push_back(n);
    if (st.stx_ino == inode) return true;
    if (S_ISDIR(st.stx_mode)) {
      // O_NOFOLLOW matters if the folder was swapped for a link since statx: the open fails and
      // the walk stays inside the tree.
      Fd child(::openat(dirfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (child.valid() && find_inode(child.get(), inode, trail)) return true;
    }
    trail.pop_back();
  }
  return false;
}

// One open item of the share. Operations wait at the backend's script first, so a test can hold or
// fail them before the file is touched. Type and write access were settled at open and are checked
// here, which gives an SMB error in place of the errno a wrong descriptor would cause.
class DirectoryHandle final : public Handle {
 public:
  DirectoryHandle(std::shared_ptr<DirectoryBackend> backend, Opened opened, SmbPath path, uint64_t inode)
      : backend_(std::move(backend)),
        fd_(std::move(opened.fd)),
        is_dir_(opened.is_dir),
        writable_(opened.writable),
        path_(std::move(path)),
        inode_(inode),
        opened_at_(static_cast<uint64_t>(platform::wall_millis())) {}

  SmbTask<Bytes> read(uint64_t offset, uint32_t length) override {
    PELK_CO_TRY(co_await backend_->script().enter(BackendOp::Read));
    if (is_dir_) co_return Err(SmbError(SmbError::IsDirectory));
    // pread may return fewer bytes than asked, so the loop runs until the buffer is full or the
    // file ends. Asking for 10 bytes at offset 4 of a 10-byte file reads 6, then 0, and resize
    // trims the result to 6. At or past the end the result is empty, not an error. Explicit
    // offsets keep overlapping reads from disturbing one another.
    Bytes out(length);
    size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(fd_.get(), out.data() + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) co_return Err(smb_error_of(errno, "read " + path_.display()));
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    out.resize(done);
    co_return out;
  }

  SmbTask<uint32_t> write(uint64_t offset, std::span<const uint8_t> bytes) override {
    PELK_CO_TRY(co_await backend_->script().enter(BackendOp::Write));
    if (is_dir_) co_return Err(SmbError(SmbError::IsDirectory));
    if (!writable_) co_return Err(SmbError(SmbError::AccessDenied));
    // A short pwrite continues at offset + done, so success means that the whole span was written.
    // If a later piece fails the error is returned, though earlier pieces are already in the file.
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n =
          ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) co_return Err(smb_error_of(errno, "write " + path_.display()));
      done += static_cast<size_t>(n);
    }
    co_return static_cast<uint32_t>(done);
  }

  SmbTask<void> flush() override {
    PELK_CO_TRY(co_await backend_->script().enter(BackendOp::Flush));
    if (::fsync(fd_.get()) != 0) co_return Err(smb_error_of(errno, "fsync " + path_.display()));
    co_return SmbResult<void>{};
  }

  SmbTask<DirEntry> stat() override {
    PELK_CO_TRY(co_await backend_->script().enter(BackendOp::Stat));
    auto st = stat_at(fd_.get(), "", AT_EMPTY_PATH);
    if (!st.ok()) co_return std::move(st).failure();
    // The root has no components and therefore reports an empty name.
    co_return entry_of(*st, path_.components.empty() ? "" : path_.components.back());
  }

  SmbTask<void> set_times(FileTimes times) override {
    PELK_CO_TRY(co_await backend_->script().enter(BackendOp::SetTimes));
    // Linux sets no birth or change time; the access and write times are what it keeps.
    auto spec = [](const std::optional<uint64_t>& ft) {
      // UTIME_OMIT makes futimens leave a time as it is, so an absent value changes nothing. A
      // zeroed timespec would set the time to 1970.
      timespec ts{0, UTIME_OMIT};
      if (ft) {
        const UnixTime u = unix_from_filetime(*ft);
        ts = timespec{u.seconds, static_cast<long>(u.nanoseconds)};
      }
      return ts;
    };
    // futimens takes the access time first and the modification time second.
    const timespec both[2] = {spec(times.accessed), spec(times.written)};
    if (::futimens(fd_.get(), both) != 0) co_return Err(smb_error_of(errno, "set times " + path_.display()));
    co_return SmbResult<void>{};
  }

  SmbTask<void> truncate(uint64_t end_of_file) override {
    PELK_CO_TRY(co_await backend_->script().enter(BackendOp::Truncate));
    if (is_dir_) co_return Err(SmbError(SmbError::IsDirectory));
    if (!writable_) co_return Err(SmbError(SmbError::AccessDenied));
    // Works in both directions: a shorter length drops the tail, a longer one extends the file
    // with zero bytes.
    if (::ftruncate(fd_.get(), static_cast<off_t>(end_of_file)) != 0) {
      co_return Err(smb_error_of(errno, "truncate " + path_.display()));
    }
    co_return SmbResult<void>{};
  }

  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string> pattern) override {
    PELK_CO_TRY(co_await backend_->script().enter(BackendOp::ListDir));
    if (!is_dir_) co_return Err(SmbError(SmbError::NotADirectory));
    auto matches = [&](const std::string& name) {
      // Case is ignored, so "*.TXT" matches "a.txt"; without a pattern each name matches. The
      // entries "." and ".." go through the same test and are left out when the pattern excludes
      // them.
      return !pattern || ::fnmatch(pattern->c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    };
    std::vector<DirEntry> out;
    auto self = stat_at(fd_.get(), "", AT_EMPTY_PATH);
    if (!self.ok()) co_return std::move(self).failure();
    // ".." of the share's root is the root itself: nothing above it is shown.
    SmbResult<struct statx> parent = *self;
    if (!path_.components.empty()) {
      auto up = open_parent(backend_->root_fd(), path_);
      if (!up.ok()) co_return std::move(up).failure();
      parent = stat_at(up->get(), "", AT_EMPTY_PATH);
      if (!parent.ok()) co_return std::move(parent).failure();
    }
    if (matches(".")) out.push_back(entry_of(*self, "."));
    if (matches("..")) out.push_back(entry_of(*parent, ".."));
    auto names = names_in(fd_.get());
    if (!names.ok()) co_return std::move(names).failure();
    for (const std::string& n : *names) {
      if (!matches(n)) continue;
      auto st = stat_at(fd_.get(), n.c_str(), 0);
      if (!st.ok() || S_ISLNK(st->stx_mode)) continue;  // gone meanwhile, or a link no open follows
      out.push_back(entry_of(*st, n));
    }
    co_return out;
  }

  SmbTask<std::vector<StreamInfo>> list_streams() override {
    PELK_CO_TRY(co_await backend_->script().enter(BackendOp::ListStreams));
    std::vector<StreamInfo> out;
    // A stream has no streams of its own, and a share without the sidecar folder has none to list;
    // both answer with an empty list and not an error.
    if (!backend_->share().streams_folder || path_.stream) co_return out;
    auto folder = stream_folder(backend_->streams_fd(), inode_, false);
    if (!folder.ok()) co_return out;  // no stream was ever made
    auto names = names_in(folder->get());
    if (!names.ok()) co_return std::move(names).failure();
    for (const std::string& n : *names) {
      auto st = stat_at(folder->get(), n.c_str(), 0);
      if (st.ok()) out.push_back(StreamInfo{n, st->stx_size});
    }
    co_return out;
  }

  std::optional<uint64_t> identity() const override {
    if (backend_->share().without_identity) return std::nullopt;
    return inode_;
  }
  uint64_t opened_at() const override { return opened_at_; }

  // nullopt means the share does not offer the operation, which differs from a result that holds
  // an error. The share's setting is checked before the script, so a declined copy does not wait
  // there.
  OptionalSmbTask<uint64_t> copy_from(uint64_t source) override {
    if (!backend_->share().server_side_copy) co_return std::nullopt;
    auto entered = co_await backend_->script().enter(BackendOp::CopyFrom);
    if (!entered.ok()) co_return SmbResult<uint64_t>(std::move(entered).failure());
    co_return copy_whole(source);
  }

 protected:
  SmbTask<void> on_close() override {
    auto entered = co_await backend_->script().enter(BackendOp::Close);
    // The descriptor is let go whatever the script answered, so a scripted failure is reported
    // without leaking it. While the script holds the close, the descriptor stays open.
    fd_.reset();
    co_return entered;
  }

 private:
  // The whole of the source file in place of this file's bytes.
  SmbResult<uint64_t> copy_whole(uint64_t source) {
    if (is_dir_ || !writable_) return Err(SmbError(SmbError::AccessDenied));
    auto from = backend_->find_identity(source);
    if (!from) return Err(SmbError(SmbError::NotFound));
    const Fd src(open_beneath(backend_->root_fd(), relative(*from, from->components.size()), O_RDONLY));
    if (!src.valid()) return Err(smb_error_of(errno, "open " + from->display()));
    if (::ftruncate(fd_.get(), 0) != 0) return Err(smb_error_of(errno, "truncate " + path_.display()));
    // The kernel advances these two offsets itself and leaves the descriptors' own positions
    // alone. Each call copies up to 1 MiB (1 << 20 bytes) and may copy less; 0 marks the end of
    // the source. By then out equals the total copied.
    loff_t in = 0, out = 0;
    for (;;) {
      const ssize_t n = ::copy_file_range(src.get(), &in, fd_.get(), &out, 1 << 20, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Err(smb_error_of(errno, "copy " + from->display()));
      if (n == 0) break;
    }
    return static_cast<uint64_t>(out);
  }

  std::shared_ptr<DirectoryBackend> backend_;
  Fd fd_;
  bool is_dir_;
  bool writable_;
  SmbPath path_;
  uint64_t inode_;
  uint64_t opened_at_;
};

}  // namespace

// Codes without a case keep their number and the text in what as an Io error; for the others the
// text is dropped. open_parent handles ENOENT and ENOTDIR before calling this, because there they
// concern a folder on the way and not the item itself.
SmbError smb_error_of(int code, std::string_view what) {
  switch (code) {
    case ENOENT: return SmbError::NotFound;
    case ENOTDIR: return SmbError::NotADirectory;
    case EISDIR: return SmbError::IsDirectory;
    case EEXIST: return SmbError::Exists;
    case ENOTEMPTY: return SmbError::NotEmpty;
    case EACCES: case EPERM: case EROFS: case ELOOP: case EXDEV: return SmbError::AccessDenied;
    case ENOSPC: case EDQUOT: return SmbError::DiskFull;
    case ENAMETOOLONG: return SmbError::NameInvalid;
    case EBUSY: case ETXTBSY: return SmbError::Sharing;
    default: return SmbError::io(IoError::from_errno(what, code));
  }
}

// Both folders are opened before the object exists, so a bad path gives an error and no half-built
// backend. The result must be owned by a shared_ptr because open calls shared_from_this; the
// private constructor rules out make_shared.
IoResult<std::shared_ptr<DirectoryBackend>> DirectoryBackend::make(DirectoryShare share) {
  Fd root(::open(share.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return Err(IoError::last("open " + share.root));
  Fd streams;
  if (share.streams_folder) {
    streams = Fd(::open(share.streams_folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!streams.valid()) return Err(IoError::last("open " + *share.streams_folder));
  }
  return std::shared_ptr<DirectoryBackend>(new DirectoryBackend(std::move(share), std::move(root), std::move(streams)));
}

void DirectoryBackend::report(NamespaceChange change) const {
  if (share_.on_change) share_.on_change(change);
}

// Walks the tree anew on each call and keeps no index, so it sees renames made since the item was
// opened. The path found names the item itself, without a stream.
std::optional<SmbPath> DirectoryBackend::find_identity(uint64_t inode) const {
  std::vector<std::string> trail;
  if (!find_inode(root_.get(), inode, trail)) return std::nullopt;
  return SmbPath{std::move(trail), std::nullopt};
}

SmbTask<std::unique_ptr<Handle>> DirectoryBackend::open(SmbPath path, OpenOptions options) {
  PELK_CO_TRY(co_await script_.enter(BackendOp::Open));
  // The root is handled apart because it has no parent to open it from and always exists:
  // creating, overwriting or opening it as a file must fail.
  if (path.components.empty()) {
    if (path.stream) co_return Err(SmbError(SmbError::NameInvalid));
    if (options.disposition == Disposition::Create) co_return Err(SmbError(SmbError::Exists));
    if (options.non_directory) co_return Err(SmbError(SmbError::IsDirectory));
    if (options.disposition == Disposition::Overwrite || options.disposition == Disposition::OverwriteIf) {
      co_return Err(SmbError(SmbError::IsDirectory));
    }
    // The handle gets a descriptor of its own, so closing it leaves root_ open for the rest of the
    // share.
    Opened root{Fd(::openat(root_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), true, false, false};
    if (!root.fd.valid()) co_return Err(smb_error_of(errno, "open share root"));
    auto st = stat_at(root.fd.get(), "", AT_EMPTY_PATH);
    if (!st.ok()) co_return std::move(st).failure();
    co_return std::unique_ptr<Handle>(new DirectoryHandle(shared_from_this(), std::move(root), path, st->stx_ino));
  }

  auto parent = open_parent(root_.get(), path);
  if (!parent.ok()) co_return std::move(parent).failure();
  const std::string& name = path.components.back();
  SmbResult<Opened> opened = Err(SmbError(SmbError::NotFound));
  if (path.stream) {
    if (!streams_.valid()) co_return Err(SmbError(SmbError::NameInvalid));
    if (*path.stream == "." || *path.stream == "..") co_return Err(SmbError(SmbError::NameInvalid));
    // The base file must already exist: opening "a.txt" with a stream creates at most the stream,
    // not a.txt. Its inode then selects the sidecar folder.
    auto base = stat_at(parent->get(), name.c_str(), 0);
    if (!base.ok()) co_return std::move(base).failure();
    if (S_ISLNK(base->stx_mode)) co_return Err(SmbError(SmbError::AccessDenied));
    // The sidecar folder is made just for dispositions that may create, so a failed Open or
    // Overwrite leaves no empty folder behind. For those two, a folder that cannot be opened
    // simply means that the stream does not exist.
    const bool may_create = options.disposition != Disposition::Open && options.disposition != Disposition::Overwrite;
    auto folder = stream_folder(streams_.get(), base->stx_ino, may_create && !share_.read_only);
    if (!folder.ok() && !may_create) co_return Err(SmbError(SmbError::NotFound));
    if (!folder.ok()) co_return std::move(folder).failure();
    opened = open_in(folder->get(), *path.stream, options, share_.read_only, false);
  } else {
    opened = open_in(parent->get(), name, options, share_.read_only, true);
  }
  if (!opened.ok()) co_return std::move(opened).failure();
  // The inode is read from the open descriptor and not by name, so the identity belongs to the
  // opened file even if the name was replaced meanwhile. For a stream it is the inode of the
  // stream's own file.
  auto st = stat_at(opened->fd.get(), "", AT_EMPTY_PATH);
  if (!st.ok()) co_return std::move(st).failure();
  // New streams are not reported, since the share's names did not change. This stands before the
  // next statement, which moves opened away.
  if (opened->created && !path.stream) report({NamespaceChange::Kind::Added, path, std::nullopt});
  co_return std::unique_ptr<Handle>(
      new DirectoryHandle(shared_from_this(), std::move(opened).value(), path, st->stx_ino));
}

SmbResult<void> DirectoryBackend::unlink_now(const SmbPath& path) {
  if (share_.read_only || path.components.empty()) return Err(SmbError(SmbError::AccessDenied));
  PELK_ASSIGN(const Fd parent, open_parent(root_.get(), path));
  const std::string& name = path.components.back();
  // Taken before the removal, because type, inode and link count can no longer be read by name
  // afterwards.
  PELK_ASSIGN(const struct statx st, stat_at(parent.get(), name.c_str(), 0));
  if (path.stream) {
    if (!streams_.valid()) return Err(SmbError(SmbError::NotFound));
    PELK_ASSIGN(const Fd folder, stream_folder(streams_.get(), st.stx_ino, false));
    // Removes the one stream and leaves its base file in place; no change is reported.
    if (::unlinkat(folder.get(), path.stream->c_str(), 0) != 0) return Err(smb_error_of(errno, "unlink stream"));
    return {};
  }
  const bool is_dir = S_ISDIR(st.stx_mode);
  // unlinkat needs AT_REMOVEDIR for a folder and refuses it for a file. A folder with entries
  // fails with ENOTEMPTY, reported as NotEmpty.
  if (::unlinkat(parent.get(), name.c_str(), is_dir ? AT_REMOVEDIR : 0) != 0) {
    return Err(smb_error_of(errno, "unlink " + path.display()));
  }
  // The last name of a file gone: its streams go with it, so a later file given the same inode
  // does not inherit them.
  if (streams_.valid() && !is_dir && st.stx_nlink <= 1) {
    if (auto folder = stream_folder(streams_.get(), st.stx_ino, false); folder.ok()) {
      if (auto names = names_in(folder->get()); names.ok()) {
        for (const std::string& n : *names) ::unlinkat(folder->get(), n.c_str(), 0);
      }
      ::unlinkat(streams_.get(), std::to_string(st.stx_ino).c_str(), AT_REMOVEDIR);
    }
  }
  report({NamespaceChange::Kind::Removed, path, std::nullopt});
  return {};
}

SmbResult<void> DirectoryBackend::rename_now(const SmbPath& from, const SmbPath& to, bool replace_if_exists) {
  if (share_.read_only || from.components.empty() || to.components.empty()) {
    return Err(SmbError(SmbError::AccessDenied));
  }
  if (from.stream || to.stream) return Err(SmbError(SmbError::NotSupported));
  PELK_ASSIGN(const Fd from_parent, open_parent(root_.get(), from));
  PELK_ASSIGN(const Fd to_parent, open_parent(root_.get(), to));
  // RENAME_NOREPLACE lets the kernel check and rename in one step, so no other creator can slip in
  // between; a taken target gives EEXIST, reported as Exists. Without the flag an existing target
  // file is replaced.
  if (::renameat2(from_parent.get(), from.components.back().c_str(), to_parent.get(), to.components.back().c_str(),
                  replace_if_exists ? 0 : RENAME_NOREPLACE) != 0) {
    return Err(smb_error_of(errno, "rename " + from.display() + " to " + to.display()));
  }
  report({NamespaceChange::Kind::Renamed, from, to});
  return {};
}

SmbTask<void> DirectoryBackend::unlink(SmbPath path) {
  PELK_CO_TRY(co_await script_.enter(BackendOp::Unlink));
  co_return unlink_now(path);
}

SmbTask<void> DirectoryBackend::rename(SmbPath from, SmbPath to, bool replace_if_exists) {
  PELK_CO_TRY(co_await script_.enter(BackendOp::Rename));
  co_return rename_now(from, to, replace_if_exists);
}

OptionalSmbTask<void> DirectoryBackend::unlink_id(uint64_t identity, uint64_t) {
  // Declines with nullopt before reaching the script. Otherwise the inode is resolved to its
  // present path after the script lets the call through, so a rename made during a hold is taken
  // into account.
  if (!share_.by_identity) co_return std::nullopt;
  auto entered = co_await script_.enter(BackendOp::UnlinkId);
  if (!entered.ok()) co_return entered;
  auto path = find_identity(identity);
  if (!path) co_return SmbResult<void>(Err(SmbError(SmbError::NotFound)));
  co_return unlink_now(*path);
}

// Answers whether unlink_id would be refused, without removing anything. A folder counts as
// removable when it is empty; a read-only share, an unknown inode or an item that cannot be opened
// gives an error.
OptionalSmbTask<void> DirectoryBackend::can_unlink_id(uint64_t identity) {
  if (!share_.by_identity) co_return std::nullopt;
  auto entered = co_await script_.enter(BackendOp::CanUnlinkId);
  if (!entered.ok()) co_return entered;
  if (share_.read_only) co_return SmbResult<void>(Err(SmbError(SmbError::AccessDenied)));
  auto path = find_identity(identity);
  if (!path) co_return SmbResult<void>(Err(SmbError(SmbError::NotFound)));
  const Fd item(open_beneath(root_.get(), relative(*path, path->components.size()), O_RDONLY));
  if (!item.valid()) co_return SmbResult<void>(Err(smb_error_of(errno, "open " + path->display())));
  struct statx st{};
  if (::statx(item.get(), "", AT_EMPTY_PATH, STATX_TYPE, &st) == 0 && S_ISDIR(st.stx_mode)) {
    auto names = names_in(item.get());
    if (names.ok() && !names->empty()) co_return SmbResult<void>(Err(SmbError(SmbError::NotEmpty)));
  }
  co_return SmbResult<void>{};
}

OptionalSmbTask<void> DirectoryBackend::rename_id(uint64_t identity, SmbPath to, bool replace_if_exists) {
  if (!share_.by_identity) co_return std::nullopt;
  auto entered = co_await script_.enter(BackendOp::RenameId);
  if (!entered.ok()) co_return entered;
  auto from = find_identity(identity);
  if (!from) co_return SmbResult<void>(Err(SmbError(SmbError::NotFound)));
  // The source is wherever the inode is now; the target's parent folder must already exist, as
  // rename_now opens it without creating folders.
  co_return rename_now(*from, to, replace_if_exists);
}

uint32_t DirectoryBackend::capabilities() const {
  return (share_.read_only ? kCapReadOnly : 0) | (share_.streams_folder ? kCapNamedStreams : 0) |
         (share_.server_side_copy ? kCapServerSideCopy : 0);
}

asio::awaitable<std::optional<FreeSpace>> DirectoryBackend::free_space() {
  (void)co_await script_.enter(BackendOp::FreeSpace);
  struct statvfs v{};
  if (::fstatvfs(root_.get(), &v) != 0) co_return std::nullopt;
  // statvfs counts blocks in units of f_frsize: 1000 blocks of 4096 make 4,096,000 bytes. f_bavail
  // leaves out blocks reserved for privileged users. Widening to 64 bits before multiplying keeps
  // large volumes from overflowing.
  co_return FreeSpace{uint64_t(v.f_blocks) * v.f_frsize, uint64_t(v.f_bavail) * v.f_frsize};
}

}  // namespace pelk::smb::testing
