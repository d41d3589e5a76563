/*
 * Speaks the kernel's side of the FUSE protocol directly over /dev/fuse, without libfuse. The
 * constructor opens the device, mounts it and only then starts a thread running serve(), which
 * reads one request at a time, builds the reply in a buffer and writes it back. Node numbers in
 * requests index a table of paths on this machine, and open folders live in a second table by
 * handle. Both tables are local to serve(), and the members it reads stay unchanged while it runs,
 * so there is no lock. The destructor must unmount, join, then close, in that order.
 */
#include "extensions/finder/testing/share_mount.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <vector>

namespace pelk::finder::testing {
namespace {

// Node 1 is the mount's root; every other node is a path of this machine, found by name.
struct Nodes {
  // Slots 0 and 1 are placeholders, so that a node number is also its index here. The first path
  // added becomes node 2.
  std::vector<std::string> paths{"", ""};
  std::map<std::string, uint64_t> ids;
  // Gives the same path the same number each time. Entries are never removed, so a number the
  // kernel still holds stays valid until the session ends.
  uint64_t of(const std::string& path) {
    auto [at, fresh] = ids.emplace(path, paths.size());
    if (fresh) paths.push_back(path);
    return at->second;
  }
};

// The inode is our node number rather than the host's, so it agrees with the one a folder listing
// gives. Clearing first leaves the nanosecond fields zero, so times show whole seconds.
void fill(fuse_attr& attr, const struct stat& st, uint64_t node) {
  attr = {};
  attr.ino = node;
  attr.size = static_cast<uint64_t>(st.st_size);
  attr.blocks = static_cast<uint64_t>(st.st_blocks);
  attr.atime = static_cast<uint64_t>(st.st_atim.tv_sec);
  attr.mtime = static_cast<uint64_t>(st.st_mtim.tv_sec);
  attr.ctime = static_cast<uint64_t>(st.st_ctim.tv_sec);
  attr.mode = st.st_mode;
  attr.nlink = static_cast<uint32_t>(st.st_nlink);
  attr.uid = st.st_uid;
  attr.gid = st.st_gid;
  attr.blksize = 4096;
}

}  // namespace

ShareMount::ShareMount(std::string at, std::string share, std::string shown, uid_t owner)
    : at_(std::move(at)), share_(std::move(share)), shown_(std::move(shown)), owner_(owner) {
  fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    failure_ = std::string("no /dev/fuse: ") + std::strerror(errno);
    return;
  }
  // rootmode is octal: 40000 is S_IFDIR, the root being a folder.
  const std::string options = "fd=" + std::to_string(fd_) + ",rootmode=40000,user_id=" + std::to_string(owner_) +
                              ",group_id=" + std::to_string(owner_) + ",allow_other";
  if (::mount("gvfsd-fuse", at_.c_str(), "fuse.gvfsd-fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    failure_ = "no FUSE mount at " + at_ + ": " + std::strerror(errno);
    ::close(fd_);
    // Back to -1, so that the destructor does not close the same number twice.
    fd_ = -1;
    return;
  }
  mounted_ = true;
  // The mount call does not wait for the INIT reply, so the thread that answers it can start
  // afterwards.
  server_ = std::thread([this] { serve(); });
}

ShareMount::~ShareMount() {
  // Once the last use of the detached mount ends, the kernel ends the session: the server's read
  // fails and it returns. The descriptor is closed only after, as the server reads from it.
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  if (server_.joinable()) server_.join();
  if (fd_ >= 0) ::close(fd_);
}

void ShareMount::serve() {
  Nodes nodes;
  std::map<uint64_t, std::vector<std::pair<std::string, uint64_t>>> listings;  // by handle
  uint64_t nextHandle = 1;
  // The kernel refuses a read into a buffer smaller than FUSE_MIN_READ_BUFFER.
  std::vector<char> in(FUSE_MIN_READ_BUFFER + 1024 * 1024);
  for (;;) {
    const ssize_t got = ::read(fd_, in.data(), in.size());
    if (got < 0 && (errno == EINTR || errno == ENOENT)) continue;  // ENOENT: an interrupted request
    if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) return;  // ENODEV: unmounted
    fuse_in_header head;
    std::memcpy(&head, in.data(), sizeof head);
    const char* arg = in.data() + sizeof head;
    // Room for the header is kept at the front and filled last, once the length and the error are
    // known.
    std::vector<char> out(sizeof(fuse_out_header));
    int error = 0;
    bool reply = true;
    auto put = [&out](const void* bytes, size_t n) {
      const size_t at = out.size();
      out.resize(at + n);
      std::memcpy(out.data() + at, bytes, n);
    };
    // What a node stands for: the root, the share's folder or a path below it.
    auto statOf = [&](uint64_t node, struct stat& st) -> int {
      if (node == FUSE_ROOT_ID) {
        st = {};
        st.st_mode = S_IFDIR | 0755;
        st.st_nlink = 2;
        st.st_uid = owner_;
        st.st_gid = owner_;
        return 0;
      }
      if (node >= nodes.paths.size()) return ENOENT;
      return ::lstat(nodes.paths[node].c_str(), &st) == 0 ? 0 : errno;
    };
    switch (head.opcode) {
      case FUSE_INIT: {
        fuse_init_in init;
        // Only the first four words are copied: major, minor, max_readahead and flags. The rest of
        // init stays unset and must not be read.
        std::memcpy(&init, arg, sizeof(uint32_t) * 4);
        fuse_init_out answer{};
        answer.major = FUSE_KERNEL_VERSION;
        answer.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
        answer.max_readahead = init.max_readahead;
        answer.max_write = 128 * 1024;
        answer.time_gran = 1;
        answer.max_background = 16;
        answer.congestion_threshold = 12;
        put(&answer, sizeof answer);
        break;
      }
      case FUSE_LOOKUP: {
        const std::string name(arg);
        std::string path;
        if (head.nodeid == FUSE_ROOT_ID) {
          // Any other name in the root leaves path empty, which is answered ENOENT below.
          if (name == share_) path = shown_;
        } else if (head.nodeid < nodes.paths.size()) {
          path = nodes.paths[head.nodeid] + "/" + name;
        }
        struct stat st {};
        if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
          error = ENOENT;
          break;
        }
        // The validity times stay zero, so the kernel does not cache the name or attributes and
        // asks again; changes in the shown folder appear at once.
        fuse_entry_out entry{};
        entry.nodeid = nodes.of(path);
        fill(entry.attr, st, entry.nodeid);
        put(&entry, sizeof entry);
        break;
      }
      case FUSE_GETATTR: {
        struct stat st {};
        error = statOf(head.nodeid, st);
        if (error != 0) break;
        fuse_attr_out attr{};
        fill(attr.attr, st, head.nodeid);
        put(&attr, sizeof attr);
        break;
      }
      case FUSE_OPENDIR: {
        // The listing is a snapshot taken at open, so offsets stay steady across reads even if the
        // folder changes meanwhile.
        std::vector<std::pair<std::string, uint64_t>> entries{{".", head.nodeid}, {"..", FUSE_ROOT_ID}};
        if (head.nodeid == FUSE_ROOT_ID) {
          entries.emplace_back(share_, nodes.of(shown_));
        } else if (head.nodeid < nodes.paths.size()) {
          DIR* dir = ::opendir(nodes.paths[head.nodeid].c_str());
          if (dir == nullptr) {
            error = errno;
            break;
          }
          while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") entries.emplace_back(name, nodes.of(nodes.paths[head.nodeid] + "/" + name));
          }
          ::closedir(dir);
        } else {
          error = ENOENT;
          break;
        }
        fuse_open_out open{};
        open.fh = nextHandle++;
        listings[open.fh] = std::move(entries);
        put(&open, sizeof open);
        break;
      }
      case FUSE_READDIR: {
        fuse_read_in read;
        std::memcpy(&read, arg, sizeof read);
        const auto& entries = listings[read.fh];
        // The offset is the d.off of the last entry taken, which is the index of the next. With
        // ".", ".." and "Report.pdf" the offsets are 1, 2 and 3; a read at 3 adds nothing, and an
        // empty reply means the end.
        for (size_t i = read.offset; i < entries.size(); i++) {
          const auto& [name, node] = entries[i];
          // Records are padded to 8 bytes: "Report.pdf" takes 24 + 10 = 34, rounded up to 40.
          const size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size());
          // An entry that does not fit whole is left for the next read. The reply header does not
          // count towards the size asked for.
          if (out.size() - sizeof(fuse_out_header) + size > read.size) break;
          std::vector<char> bytes(size, 0);
          fuse_dirent d{};
          d.ino = node;
          d.off = i + 1;
          d.namelen = static_cast<uint32_t>(name.size());
          d.type = DT_UNKNOWN;
          std::memcpy(bytes.data(), &d, FUSE_NAME_OFFSET);
          std::memcpy(bytes.data() + FUSE_NAME_OFFSET, name.data(), name.size());
          put(bytes.data(), bytes.size());
        }
        break;
      }
      case FUSE_RELEASEDIR: {
        fuse_release_in release;
        std::memcpy(&release, arg, sizeof release);
        listings.erase(release.fh);
        break;
      }
      case FUSE_OPEN: {
        if (head.nodeid <= FUSE_ROOT_ID || head.nodeid >= nodes.paths.size()) {
          error = ENOENT;
          break;
        }
        // No file is held open: the handle stays 0 and each read opens the path anew, so release
        // has nothing to close.
        fuse_open_out open{};
        put(&open, sizeof open);
        break;
      }
      case FUSE_READ: {
        fuse_read_in read;
        std::memcpy(&read, arg, sizeof read);
        const int file = head.nodeid < nodes.paths.size() ? ::open(nodes.paths[head.nodeid].c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (file < 0) {
          error = EIO;
          break;
        }
        std::vector<char> bytes(read.size);
        const ssize_t n = ::pread(file, bytes.data(), bytes.size(), static_cast<off_t>(read.offset));
        ::close(file);
        if (n < 0) {
          error = EIO;
          break;
        }
        // A short count marks the end of the file: 8192 bytes asked of a 4096-byte file returns
        // 4096.
        put(bytes.data(), static_cast<size_t>(n));
        break;
      }
      case FUSE_RELEASE:
      case FUSE_FLUSH:
      case FUSE_ACCESS:
        break;
      case FUSE_STATFS: {
        fuse_statfs_out statfs{};
        statfs.st.bsize = 4096;
        statfs.st.namelen = 255;
        statfs.st.frsize = 4096;
        put(&statfs, sizeof statfs);
        break;
      }
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
      case FUSE_INTERRUPT:
        // The protocol expects no reply to these.
        reply = false;
        break;
      case FUSE_DESTROY:
        return;
      // Writing, creating and renaming end here, which keeps the mount read only.
      default:
        error = ENOSYS;
        break;
    }
    if (!reply) continue;
    // An error reply is the header alone, so a failed lookup sends 16 bytes with error -2
    // (ENOENT). The cut must come before the length is taken.
    if (error != 0) out.resize(sizeof(fuse_out_header));
    fuse_out_header answer{static_cast<uint32_t>(out.size()), -error, head.unique};
    std::memcpy(out.data(), &answer, sizeof answer);
    // A request the kernel has given up on answers ENOENT here; nothing more to do about it.
    (void)!::write(fd_, out.data(), out.size());
  }
}

}  // namespace pelk::finder::testing
