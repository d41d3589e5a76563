/*
 * Guards an index file with lock files beside it and words the refusal an opener gets. The writer
 * lock is taken from the system once per process: writer_lock opens the file, looks its device and
 * inode up in a table, and either adds a share or locks the file and records itself as holder.
 * WriterLock values carry just that key, and give_back lowers the count until the entry, and the
 * lock with it, goes. One mutex guards the table.
 */
#include "daemon/core/index/locks.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

#include "daemon/core/sealing/private/private.h"
#include "platform/files.h"

namespace pelk::index {
namespace {

struct Held {
  platform::FileLock lock;
  int count = 0;
};

// Allocated once and not freed, like the table below, so a WriterLock destroyed during process
// exit still finds both alive.
std::mutex& writers_mu() {
  static auto* mu = new std::mutex();
  return *mu;
}
std::map<std::pair<dev_t, ino_t>, Held>& writers() {
  static auto* w = new std::map<std::pair<dev_t, ino_t>, Held>();
  return *w;
}

std::string program_name() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the name is cut by the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "unknown";
  std::string name = platform::last_component(std::string_view(buf, static_cast<size_t>(n)));
  return name.empty() ? "unknown" : name;
}

uint64_t now_secs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec < 0 ? 0 : static_cast<uint64_t>(ts.tv_sec);
}

template <class T>
bool parse_number(const std::string& word, T& out) {
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  // The whole word has to be consumed: 42x is refused, and so is -1 for an unsigned type.
  return ec == std::errc() && p == word.data() + word.size();
}

}  // namespace

WriterLock& WriterLock::operator=(WriterLock&& o) noexcept {
  if (this != &o) {
    // The share held so far goes back first; overwriting its key would leave that count raised for
    // good.
    give_back();
    dev_ = o.dev_;
    ino_ = o.ino_;
    live_ = std::exchange(o.live_, false);
  }
  return *this;
}

void WriterLock::give_back() {
  if (!live_) return;
  live_ = false;
  std::lock_guard<std::mutex> lock(writers_mu());
  auto it = writers().find({dev_, ino_});
  if (it == writers().end()) return;
  if (--it->second.count <= 0) writers().erase(it);  // FileLock's drop unlocks and closes
}

std::string lifecycle_lock_path(const std::string& index_path) { return index_path + ".lifecycle-lock"; }
std::string writer_lock_path(const std::string& index_path) { return index_path + ".writer-lock"; }

IndexResult<Flock> lifecycle_lock(const std::string& index_path, bool exclusive) {
  auto mode = exclusive ? platform::LockMode::exclusive : platform::LockMode::shared;
  auto r = platform::OfdLock::acquire(lifecycle_lock_path(index_path), mode, platform::Wait::try_once, 0600);
  if (r) return Flock(std::move(r).value());
  const IoError& e = r.error();
  // A shared request conflicts with an exclusive hold alone, which a restore or rebuild takes, so
  // the requested mode picks the text.
  if (e.code == EWOULDBLOCK) {
    return Err(IndexError::InUse{index_path, exclusive ? "the index is open (is the daemon running?)"
                                                       : "a restore is installing this index"});
  }
  return Err(IndexError::InUse{index_path, e.text});
}

IndexResult<WriterLock> writer_lock(const std::string& index_path) {
  std::string path = writer_lock_path(index_path);
  // The holder line names this process and program: the file is this account's alone.
  auto fd = platform::open_file(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (!fd) return Err(IndexError::InUse{index_path, fd.error().text});
  (void)private_files::narrow_fd(fd->get());
  // Identity comes from the open descriptor, not the path, so the key belongs to the very file
  // that gets locked.
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) {
    return Err(IndexError::InUse{index_path, IoError::last("reading " + path).text});
  }
  // Held from lookup to insert: two threads that both missed the entry would each try to lock, and
  // the second would be refused by its own process.
  std::lock_guard<std::mutex> lock(writers_mu());
  auto key = std::make_pair(st.st_dev, st.st_ino);
  auto it = writers().find(key);
  if (it != writers().end()) {
    ++it->second.count;
    return WriterLock(st.st_dev, st.st_ino);  // the descriptor just opened closes here
  }
  auto held = platform::FileLock::adopt(std::move(fd).value(), path, platform::LockMode::exclusive,
                                        platform::Wait::try_once);
  if (!held) {
    if (held.error().code == EWOULDBLOCK) return Err(IndexError::InUse{index_path, holder(path)});
    return Err(IndexError::InUse{index_path, held.error().text});
  }
  int hfd = held->fd();
  std::string line = std::to_string(::getpid()) + " " + program_name() + " " + std::to_string(now_secs()) + "\n";
  // The holder line only helps a person find who holds the lock; failing to write it is harmless.
  if (::ftruncate(hfd, 0) == 0 && ::lseek(hfd, 0, SEEK_SET) == 0) {
    (void)platform::write_all(hfd, std::string_view(line), path);
  }
  // The table takes over the descriptor, so the lock lives until the last share is returned.
  writers().emplace(key, Held{std::move(held).value(), 1});
  return WriterLock(st.st_dev, st.st_ino);
}

std::optional<std::string> other_writer(const std::string& index_path) {
  const std::string path = writer_lock_path(index_path);
  // Opened without O_CREAT, because asking must not leave a lock file behind.
  auto fd = platform::open_file(path, O_RDONLY | O_CLOEXEC);
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return std::nullopt;
  std::lock_guard<std::mutex> lock(writers_mu());
  // This process's own hold would refuse a second descriptor of it as firmly as another's does.
  if (writers().count(std::make_pair(st.st_dev, st.st_ino))) return std::nullopt;
  auto tried = platform::FileLock::adopt(std::move(fd).value(), path, platform::LockMode::exclusive,
                                         platform::Wait::try_once);
  // A lock conflict alone names another writer; other failures count as none found.
  if (!tried && tried.error().code == EWOULDBLOCK) return holder(path);
  return std::nullopt;
}

std::string holder_description(const std::string& lock_file_path, const std::string& contents, uint64_t now) {
  std::istringstream words(contents);
  std::string w1, w2, w3;
  uint32_t pid = 0;
  uint64_t since = 0;
  // A program name with a space shifts the words: in "42 pelkos daemon 999990" the third is
  // "daemon", not a number, so the lsof hint is given.
  if ((words >> w1 >> w2 >> w3) && parse_number(w1, pid) && parse_number(w3, since)) {
    // A start time ahead of now counts as age 0, where the unsigned subtraction would wrap.
    uint64_t age = now > since ? now - since : 0;
    std::string ago;
    if (age <= 59) {
      ago = std::to_string(age) + "s ago";
    } else if (age > 3599) {
      // Seconds are dropped from one hour on: age 7322 gives h = 2 and (7322 - 7200) / 60 = 2, so
      // "2h2m ago".
      uint64_t h = age / 3600;
      ago = std::to_string(h) + "h" + std::to_string((age - h * 3600) / 60) + "m ago";
    } else {
      ago = std::to_string(age / 60) + "m" + std::to_string(age % 60) + "s ago";
    }
    return "pid " + std::to_string(pid) + " (" + w2 + "), since " + ago;
  }
  return "it did not record which (try: lsof " + lock_file_path + ")";
}

std::string holder(const std::string& lock_file_path) {
  auto text = platform::read_file(lock_file_path);
  // An unreadable file is treated as empty, which leads to the lsof hint.
  std::string contents = text ? std::move(text).value() : std::string();
  return "another process is writing this index: " + holder_description(lock_file_path, contents, now_secs()) +
         ". Stop it, or point this at another drive.";
}

int writer_shares(const std::string& lock_file_path) {
  struct stat st {};
  if (::stat(lock_file_path.c_str(), &st) != 0) return 0;
  std::lock_guard<std::mutex> lock(writers_mu());
  auto it = writers().find({st.st_dev, st.st_ino});
  return it == writers().end() ? 0 : it->second.count;
}

}  // namespace pelk::index
